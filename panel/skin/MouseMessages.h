// Input helpers of the user-interface thread.
#pragma once

// Removes every pending mouse message of the calling thread from its queue
// (after an animation that ignored the mouse, say).
void FlushMouseMessages();
