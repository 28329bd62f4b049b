#pragma once

// Returns freed heap memory to the system when the C library offers
// malloc_trim. The library is asked for the function once per process,
// whichever thread comes first; later calls reuse the answer.
void malloc_trim_once();
