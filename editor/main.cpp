// toq: the model-construction editor.
#include "editor/ToqMain.h"

int main(int argc, char** argv) {
    return RunToq(argc, argv);
}
