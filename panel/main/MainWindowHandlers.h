// The handler factory's creators of this library's classes (the status
// panel, and the main window's own handlers as they are built). The
// application calls it once at start-up, before the first markup load.
#pragma once

void RegisterMainWindowHandlers();
