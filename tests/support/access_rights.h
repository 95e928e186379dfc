// A file's access ACL as text, as getfacl shows it, for tests that check a
// replaced file kept its rights.
#pragma once

#include <acl/libacl.h>
#include <sys/acl.h>

#include <string>

inline std::string acl_text(const std::string& path)
{
    acl_t acl = acl_get_file(path.c_str(), ACL_TYPE_ACCESS);
    if (!acl) return "no ACL";
    char* text = acl_to_text(acl, nullptr);
    std::string out = text ? text : "";
    acl_free(text);
    acl_free(acl);
    return out;
}
