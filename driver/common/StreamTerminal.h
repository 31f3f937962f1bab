// The unit id of a stream's host-side terminal: the input terminal of a
// render stream, the output terminal of a capture stream, whose endpoint
// type is 0 (the USB streaming side). The wave filter's bridge pin connects
// to the topology pin of this id.
#pragma once

#include "StreamEngineInterface.h"

// Sets *id to the last such terminal's id and returns TRUE; FALSE (and *id
// as it was) when the stream has none.
BOOLEAN FindStreamTerminal(IStreamEngine* stream, BOOLEAN capture, ULONG* id);
