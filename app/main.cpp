/*
 * Sends arguments with a known option to runCommandLine, all others to runMarivo.
 */
#include "app/commandline.h"
#include "app/startup.h"

int main(int argc, char** argv)
{
    if (isCommandLine(argc, argv))
        return runCommandLine(argc, argv);
    return runMarivo(argc, argv);
}
