// The program's entry: the language door.
#include "app/language_door.h"

int main(int argc, char** argv)
{
    app_main(argc, argv);
}
