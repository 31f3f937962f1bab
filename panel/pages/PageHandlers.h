// The handler factory's creators of the endpoint pages. The application
// calls it once at start-up, before the first markup load.
#pragma once

void RegisterPageHandlers();
