/* A user's program in miniature for the trace tests: it prints a line of its
 * own on standard output and on standard error, has the library print two
 * trace lines (storing a primary pulse prints its delay), and ends with a
 * second line of its own on each stream. The simulated card must be the
 * VISA library (VORPEL_VISA_LIBRARY). Exit status 0 when every call
 * succeeded. */
#include <stdio.h>

#include "vorpel.h"

int main(void) {
    char resource[] = "PXI0::10::INSTR";
    ViSession vi = 0;
    ViStatus status;

    printf("probe: start\n");
    fflush(stdout);
    fprintf(stderr, "probe: start\n");
    status = Vorpel_InitializeWithChannels(resource, "", VI_FALSE, 0, &vi);
    if (status == VI_SUCCESS) {
        status = Vorpel_ConfigurePrimaryPulse(vi, "0", 0.0, 1.0, 100e-9, 1e-6, 20e-9, 20e-9);
    }
    if (status == VI_SUCCESS) {
        status = Vorpel_ConfigurePrimaryPulse(vi, "0", 0.0, 1.0, 200e-9, 1e-6, 20e-9, 20e-9);
    }
    if (vi != 0) {
        Vorpel_close(vi);
    }
    printf("probe: end\n");
    fflush(stdout);
    fprintf(stderr, "probe: end\n");
    return status == VI_SUCCESS ? 0 : 1;
}
