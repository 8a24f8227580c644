/* A user's program in miniature for the trace tests: it prints a line of its
 * own on standard output and on standard error, has the library print two
 * trace lines (storing a primary pulse prints its delay), and ends with a
 * second line of its own on each stream. With the argument "--wait" it reads
 * a byte from standard input between the two trace lines, so a test can
 * change the trace destination's state in between. The simulated card must
 * be the VISA library (VORPEL_VISA_LIBRARY). Exit status 0 when every call
 * succeeded. */
#include <stdio.h>
#include <string.h>

#include "vorpel.h"

int main(int argc, char** argv) {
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
    if (argc > 1 && strcmp(argv[1], "--wait") == 0) {
        (void)getchar();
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
