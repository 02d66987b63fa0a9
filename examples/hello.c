/* The smallest host: bind the slots, start, run one command under a recovery point, shut down. */
#include <setjmp.h>
#include <stdio.h>
#include <tcl.h>

#include "dalvex.h"

static int32_t emergencyExit(const char* text, int32_t line, const char* module) {
    fprintf(stderr, "raise outside a command: %s (%s:%d)\n", text, module, line);
    return 0;
}
static void initWait(MessageId title, int32_t mode, int32_t total, int32_t flag) {
    (void)title, (void)mode, (void)total, (void)flag;
}
static void doWait(int32_t step) {
    (void)step;
}
static void closeWait(void) {}
static void invalScene(void) {
    ++gWindow->changeDate;
}

int main(void) {
    /* Hand the host's functions over, by name, before any other call. */
    Tcl_HashTable functions;
    Tcl_InitHashTable(&functions, TCL_STRING_KEYS);
    const struct {
        const char* name;
        void* function;
    } table[] = {{"Emergency_exit", (void*)emergencyExit},
                 {"InitWait", (void*)initWait},
                 {"DoWait", (void*)doWait},
                 {"CloseWait", (void*)closeWait},
                 {"dataInvalScene", (void*)invalScene}};
    for (size_t i = 0; i < sizeof table / sizeof table[0]; ++i) {
        int isNew;
        Tcl_SetHashValue(Tcl_CreateHashEntry(&functions, table[i].name, &isNew), table[i].function);
    }
    ZorviImport(&functions);

    /* Publish the host's records, then start the notification and the messages. */
    static WINDOW window;
    static PREFS prefs;
    snprintf(QUELPATH, sizeof QUELPATH, ".");
    hInstZorvi = "."; /* message files would be ./QUEL/newmsg.dv ... */
    gPrefsPtr = &prefs;
    gWindow = &window;
    notifyInit();
    msgMgr_Init(); /* without message files every text is empty, which is allowed */

    /* One command: a tracking table and a recovery point. */
    int status = 0;
    GarbyTable* command = garbyNew();
    gGarbage = command;
    if (setjmp(gGarbyJumping) == 0) {
        const POINT3D centre = {0, 0, 0};
        GEN3D* sphere = Update_Sphere_To_NURBS(&centre, 1.0, 8);
        printf("a unit sphere of %d facets encloses %.4f (4/3 pi = 4.1888)\n", sphere->mesh.facetCount,
               VolumeForme(sphere));
        Free_GEN3D(sphere);
        garbyRemove(command); /* keep what is left: nothing here */
    } else {
        fprintf(stderr, "the command failed: %s\n", eventerror);
        garbyFlushMemory(command); /* frees everything the command allocated */
        status = 1;
    }
    gGarbage = NULL;

    /* Shut down in order. */
    notifyExit();
    msgFreeMessages();
    TrashRegister(NULL, NULL);
    Tcl_DeleteHashTable(&functions);
    return status;
}
