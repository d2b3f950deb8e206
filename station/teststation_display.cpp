#include "station/teststation.h"

void TestStation::refresh_display()
{
    // The readout labels and warnings are rewritten here after every change.
}
