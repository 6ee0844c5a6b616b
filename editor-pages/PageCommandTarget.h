#pragma once
// What a model page offers the editor's command set and the 3D view's clicks (editor/PageCommands.h):
// a page that derives from PageCommandTarget answers for its own actions and click definitions.
// The sheet's dispatcher finds the page of an action by the action's kind.
#include "editor/PageCommands.h"

class PageCommandTarget {
  public:
    virtual ~PageCommandTarget() = default;
    virtual bool CanRun(PageAction /*action*/) { return false; }
    virtual void Run(PageAction /*action*/) {}
    virtual bool Defining() { return false; }
    virtual void EndDefinition() {}
    virtual void AddDefinitionPoint(int /*point*/) {}
    virtual int DefinitionFunction() { return 0; }
};

// The page kind an action belongs to.
ModelPage PageOfAction(PageAction action);
// Installs the sheet's dispatcher as the editor's PageCommands (harmless without pages).
void InstallPageCommands();
