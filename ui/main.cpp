#include "TApplication.h"

int main(int argc, char** argv) {
    return RunVivlings(argc, argv);
}
