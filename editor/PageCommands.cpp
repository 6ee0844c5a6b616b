/*
 * Holds the installed page commands and views hooks. A null pointer falls back to default objects
 * that disable every forwarded command.
 */
#include "editor/PageCommands.h"

namespace {
PageCommands nullPages;
PageCommands* pages = &nullPages;
ViewsHooks nullViews;
ViewsHooks* views = &nullViews;
} // namespace

PageCommands& PageCmds() {
    return *pages;
}

void SetPageCommands(PageCommands* p) {
    pages = p ? p : &nullPages;
}

ViewsHooks& Views() {
    return *views;
}

void SetViewsHooks(ViewsHooks* v) {
    views = v ? v : &nullViews;
}
