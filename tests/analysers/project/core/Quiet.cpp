// What neither analyser warns of.
#include <QtGlobal>

bool NoHome() {
    return qEnvironmentVariableIsEmpty("HOME");
}

const int* Nothing() {
    return nullptr;
}
