// The host BBS's shared record files and text files.
#pragma once

#include "bbsdata/doors_tmp.h"
#include "bbsdata/file_utils.h"
#include "bbsdata/message_files.h"
#include "bbsdata/node.h"
#include "bbsdata/record_file.h"
#include "bbsdata/sysdat1.h"
#include "bbsdata/sysdat2.h"
#include "bbsdata/text_files.h"
#include "bbsdata/users.h"
#include "bbsdata/whoson.h"
