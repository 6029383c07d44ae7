// One warning of each analyser, and nothing else for either.
#include <QByteArray>
#include <QtGlobal>

// clazy (qgetenv): qEnvironmentVariableIsEmpty() is asked for.
bool NoHome() {
    return qgetenv("HOME").isEmpty();
}

// clang-tidy (modernize-use-nullptr).
const int* Nothing() {
    return 0;
}
