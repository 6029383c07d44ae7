#include "Resources.h"

#include <QtGlobal>

// Outside any namespace: the resource's registration function is global.
void LoadResources() {
    static const bool loaded = [] {
        Q_INIT_RESOURCE(Unit1);
        return true;
    }();
    (void)loaded;
}
