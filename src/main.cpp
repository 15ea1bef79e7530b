// The program's entry: everything it does lives in the application core.
#include "app/TbCore.h"

int main(int argc, char* argv[])
{
    return TbAppMain(argc, argv);
}
