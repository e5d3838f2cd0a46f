#include "params.h"

namespace zarn::simulator {

// The query flag and the time limit only need their types: the model answers
// at once and has nothing to wait for.
void Params::EndRead() {
    Boolean();
    Int();
    End();
}

void Params::EndWrite() {
    Int();
    End();
}

}  // namespace zarn::simulator
