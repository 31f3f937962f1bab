// The handler factory's creators of the effect pages. The application
// calls it once at start-up, before the first markup load.
#pragma once

void RegisterEffectPageHandlers();
