/*
 * Hands the command line to RunTalver and returns its result.
 */
#include "simulator/SimApp.h"

int main(int argc, char** argv) {
    return RunTalver(argc, argv);
}
