// The shipped program on the simulated desktop: the build's program folder
// copied over the program's own and no welcome dialog (nobody would close
// it; a test may write other settings), with the handler families a
// fixture's RegisterHandlers names. For test targets that define
// KX_PROGRAM_FOLDER. ProgramWindowDesktop registers every handler of the
// main window and of the pages, for targets that link those libraries.
#pragma once

#include "support/AppDesktop.h"

#include "main/MainWindowHandlers.h"
#include "pages/EffectPageHandlers.h"
#include "pages/PageHandlers.h"

namespace kx::apptest {

class ProgramDesktop : public AppDesktop {
protected:
    void SetUp() override
    {
        AppDesktop::SetUp();
        CopyProgramFolder(KX_PROGRAM_FOLDER);
        if (HasFatalFailure())
            return;
        PutSettings("[Setting]\r\nWelcomeMsg=0\r\n");
        RegisterHandlers();
    }
    // The handler families the program runs with besides the application's own: none here.
    virtual void RegisterHandlers() {}
};

class ProgramWindowDesktop : public ProgramDesktop {
protected:
    void RegisterHandlers() override
    {
        RegisterMainWindowHandlers();
        RegisterEffectPageHandlers();
        RegisterPageHandlers();
    }
};

}  // namespace kx::apptest
