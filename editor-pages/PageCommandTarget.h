#pragma once
// What a model page offers the editor's command set and the 3D view's clicks (editor/PageCommands.h).
// A page with commands of its own derives from PageCommandTarget and answers for its actions and
// its click definition; the sheet's one dispatcher finds the page of an action by the action's kind.
#include "editor/PageCommands.h"

class PageCommandTarget {
  public:
    virtual ~PageCommandTarget() = default;
    // The page's own enabling rule for one of its actions, and the action itself.
    virtual bool CanRun(PageAction /*action*/) { return false; }
    virtual void Run(PageAction /*action*/) {}
    // A click definition (face, cylinder, control-surface axis) running on the page.
    virtual bool Defining() { return false; }
    virtual void EndDefinition() {}
    virtual void AddDefinitionPoint(int /*point*/) {}
    // The control-surface code whose points a running axis definition takes (0 when none).
    virtual int DefinitionFunction() { return 0; }
};

// The page kind an action belongs to.
ModelPage PageOfAction(PageAction action);
// Installs the sheet's dispatcher as the editor's PageCommands (the sheet does it once it holds
// its pages; harmless without them).
void InstallPageCommands();
