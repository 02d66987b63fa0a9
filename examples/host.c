/* An example host for DALVEX, vandrel and PLIXOVEM: copy it to start your own.
 *
 * It does what a modeller's executable does around the libraries, without a window: it hands over its own
 * functions in a Tcl hash table, starts the libraries in their order, runs each command under its own tracking
 * table and recovery point, and shuts down in order. Its commands build a scene, draw it into a picture and a
 * turntable movie, fetch documents, let a plug-in tool call back through the bridge, and recover from a raise.
 *
 *   dalvex-demo [output directory]        (default: ./dalvex-demo)
 *
 * It prints what it measures and where its files are, and exits with 1 when any step fails. */
#include <dlfcn.h>
#include <errno.h>
#include <math.h>
#include <setjmp.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <tcl.h>
#include <unistd.h>

#include "dalvex.h"
#include "loopback.h"
#include "plixovem.h"
#include "render.h"
#include "vandrel.h"

#define PICTURE_WIDTH 640
#define PICTURE_HEIGHT 400
#define MOVIE_FRAMES 32

/* ------------------------------------------------------------------------------------------------ host state */

/* The host's records, published through the library's variables. Zero-filled records are safe to start from. */
static WINDOW gMainWindow;
static PREFS gPrefs;
static TOOLCONTEXT gTopTool;
static ZORVIAPP gApplication;
static Tcl_HashTable gFunctions; /* the host's functions by name */

static char gOutput[200];       /* where the files go (absolute: the library changes the current directory) */
static char gInstallation[256]; /* the installation directory, QUELPATH */
static char gModule[272];       /* the module that holds our resources: a directory, resources as <type>/<name> */
static char gExecutableDir[256];

/* The scene: the objects kept from commands, untracked, NULL-terminated. */
#define SCENE_CAPACITY 16
static GEN3D* gScene[SCENE_CAPACITY + 1];
static int32_t gSceneCount;

static int32_t gFailures;
static TOOLRECORD gRingTool = {"ring", NULL, NULL};

static void addToScene(GEN3D* object) {
    if (object == NULL || gSceneCount == SCENE_CAPACITY) return;
    /* A result outlives its command: move its blocks out of the command's table. */
    garbyValidGEN3D(object, gGarbage, NULL);
    gScene[gSceneCount++] = object;
}

/* ------------------------------------------------------------------------------ the functions the host hands over */

static struct { int32_t total, shown; } gWait;

static void hostInitWait(MessageId title, int32_t mode, int32_t total, int32_t flag) {
    (void)flag;
    gWait.total = mode == 1 ? total : 0;
    gWait.shown = 0;
    const char* text = title != 0 ? msgGetMessage(title) : "";
    printf("    %s ", *text != '\0' ? text : "working");
    fflush(stdout);
}

static void hostDoWait(int32_t step) {
    /* One dot per tenth of the work (or per step when the total is unknown). */
    const int32_t due = gWait.total > 0 ? (int32_t)(10LL * step / gWait.total) : gWait.shown + 1;
    for (; gWait.shown < due && gWait.shown < 10; ++gWait.shown) putchar('.');
    fflush(stdout);
}

static void hostCloseWait(void) {
    puts(" done");
}

static void hostAnimDeleteAllAnimStamp(GEN3D* object) {
    (void)object; /* this host keeps no animation */
}

static int32_t hostAlert(MessageId message) {
    printf("    alert: %s\n", msgGetMessage(message));
    return 0;
}

static int32_t hostEmergencyExit(const char* text, int32_t line, const char* module) {
    fprintf(stderr, "dalvex-demo: raise without a recovery point: %s (%s:%d)\n", text, module, line);
    ++gFailures;
    return 0;
}

static void hostInvalScene(void) {
    if (gWindow != NULL) ++gWindow->changeDate;
}

static TOOLRECORD* hostFindToolById(int32_t toolId) {
    return toolId == 1 ? &gRingTool : NULL;
}

/* What the plug-in tools reach through the bridge. */
static const TOOLRECORD* hostFindToolByName(const char* name) {
    return strcmp(name, gRingTool.name) == 0 ? &gRingTool : NULL;
}

static int32_t hostMakeAlert1(const char* text) {
    printf("    the tool \"%s\" says hello through the bridge\n", text);
    return 0;
}

static void hostCheckIn(GEN3D* object) {
    addToScene(object);
}

static void addFunction(const char* name, void* function) {
    int isNew = 0;
    Tcl_HashEntry* entry = Tcl_CreateHashEntry(&gFunctions, name, &isNew);
    Tcl_SetHashValue(entry, function);
}

static void makeFunctionTable(void) {
    Tcl_InitHashTable(&gFunctions, TCL_STRING_KEYS);
    addFunction("InitWait", (void*)hostInitWait);
    addFunction("DoWait", (void*)hostDoWait);
    addFunction("CloseWait", (void*)hostCloseWait);
    addFunction("AnimDeleteAllAnimStamp", (void*)hostAnimDeleteAllAnimStamp);
    addFunction("alrtAlert", (void*)hostAlert);
    addFunction("Emergency_exit", (void*)hostEmergencyExit);
    addFunction("dataInvalScene", (void*)hostInvalScene);
    addFunction("extFindToolById", (void*)hostFindToolById);
    addFunction("extFindToolByName", (void*)hostFindToolByName);
    addFunction("alrtMakeAlert1", (void*)hostMakeAlert1);
    addFunction("CheckIn_GEN3D", (void*)hostCheckIn);
}

/* vandrel's hooks: no proxy (the loopback server must be reached directly), the rest from the environment. */
static const char* hostGetenv(const char* name) {
    if (strstr(name, "proxy") != NULL) return NULL;
    return getenv(name);
}

static int32_t hostAbort(void) {
    return 0;
}

static void hostFetchInitWait(int32_t title, int32_t mode, int32_t total, int32_t flag) {
    (void)title;
    hostInitWait(0, mode, total, flag);
}

/* ---------------------------------------------------------------------------------------- files of the host */

static bool writeText(const char* path, const char* text) {
    FILE* file = fopen(path, "wb");
    if (file == NULL) return false;
    const bool written = fputs(text, file) >= 0;
    return fclose(file) == 0 && written;
}

static bool makeDirectory(const char* path) {
    return mkdir(path, 0755) == 0 || errno == EEXIST;
}

static void outputPath(char* path, size_t size, const char* name) {
    snprintf(path, size, "%s/%s", gOutput, name);
}

/* The host's message files, resources of type "QUEL" in its module. The library raises with message 2051 when
 * memory runs out and 5379 when an object id is unknown, and alerts with the movie messages; our step titles
 * are in "local.dv", in English and French. An entry reads @@%<number>@@<language>@@<text>@@. */
static const struct {
    const char* name;
    const char* content;
} kMessageFiles[] = {
    {"newmsg.dv",
     "@@%8@@US@@Not enough memory for this operation@@\n"
     "@@%8@@FR@@Pas assez de m\xe9moire pour cette op\xe9ration@@\n"
     "@@%21@@US@@No object has this number@@\n"
     "@@%21@@FR@@Aucun objet ne porte ce num\xe9ro@@\n"
     "@@%16@@US@@Curve@@\n@@%16@@FR@@Courbe@@\n"
     "@@%18@@US@@Object@@\n@@%18@@FR@@Objet@@\n"
     "@@%19@@US@@Building the edges@@\n"
     "@@%32@@US@@Building the edge graph@@\n"
     "@@%33@@US@@Linking facets and edges@@\n"
     "@@%34@@US@@Looking for the parts@@\n"
     "@@%35@@US@@Building the parts@@\n"
     "@@%108@@US@@Thickening@@\n"
     "@@%191@@US@@The solids do not meet cleanly@@\n"
     "@@%192@@US@@Coplanar faces cannot be combined@@\n"
     "@@%236@@US@@Making the copies@@\n"
     "@@%266@@US@@Walking the mesh@@\n"
     "@@%342@@US@@Cleaning the mesh@@\n"
     "@@%388@@US@@The attach point lies on the centre of the section@@\n"
     "@@%340@@US@@The movie cannot be written@@\n"
     "@@%363@@US@@The frame cannot be added to the movie@@\n"},
    {"help.dv", "@@%1@@US@@The example host has no help@@\n@@%460@@US@@Merging facets@@\n"},
    {"intermsg.dv", "@@%1@@US@@Internal message@@\n"},
    {"zrvmenus.dv", "@@%1@@US@@File@@\n@@%1@@FR@@Fichier@@\n"},
    {"local.dv",
     "@@%1@@US@@Drawing the turntable@@\n@@%1@@FR@@Dessin du plateau tournant@@\n"
     "@@%59@@US@@No such movie codec@@\n"},
};
#define TITLE_TURNTABLE ((1 << 8) | 5)

static bool writeMessageFiles(void) {
    char directory[300];
    snprintf(directory, sizeof directory, "%s/QUEL", gModule);
    if (!makeDirectory(directory)) return false;
    for (size_t i = 0; i < sizeof kMessageFiles / sizeof kMessageFiles[0]; ++i) {
        char path[400];
        snprintf(path, sizeof path, "%s/%s", directory, kMessageFiles[i].name);
        if (!writeText(path, kMessageFiles[i].content)) return false;
    }
    return true;
}

/* The defaults of a new preferences file: 12 frames a second, JPEG frames of quality 80. */
static void prefsDefaults(void* record) {
    PREFS* prefs = record;
    memset(prefs, 0, sizeof *prefs);
    prefs->language = LANG_AMERICAN;
    prefs->movieRate = 12;
    prefs->movieQuality = 80;
    prefs->movieCompressor = MOVIE_CODEC_MJPG;
    prefs->smoothByAngle = 1;
    prefs->smoothAngle = 30.0;
}

/* ---------------------------------------------------------------------------------- start-up and shut-down */

static bool startUp(void) {
    /* 1. The libraries are loaded (linked): they do nothing at load. Bind the slots before any other call. */
    makeFunctionTable();
    ZorviImport(&gFunctions);
    ToolsImport(&gFunctions);

    /* 2. The installation directory, the module of the message resources, the main window. */
    snprintf(gInstallation, sizeof gInstallation, "%s/installation", gOutput);
    snprintf(gModule, sizeof gModule, "%s/module", gInstallation);
    if (!makeDirectory(gInstallation) || !makeDirectory(gModule) || !writeMessageFiles()) {
        fprintf(stderr, "dalvex-demo: cannot write the installation in %s\n", gInstallation);
        return false;
    }
    snprintf(QUELPATH, sizeof QUELPATH, "%s", gInstallation);
    hInstZorvi = gModule;
    hWndZorvi = (DVX_WINDOW)&gMainWindow;

    /* 3. The preferences: read from the installation, or written there from our defaults. */
    ioGetPrefsFile("dalvex-demo.prefs", (int32_t)sizeof gPrefs, &gPrefs, prefsDefaults);
    gPrefsPtr = &gPrefs;
    gTopContext = &gTopTool;
    gZorvi = &gApplication;

    /* 4. The window, and its change notification. */
    gWindow = &gMainWindow;
    notifyInit();

    /* 5. The messages, in the language of the preferences. */
    if (msgMgr_Init() != 0) {
        fprintf(stderr, "dalvex-demo: %s\n", eventerror);
        return false;
    }

    /* 6. Fetching: the hooks, the network, the disk cache. */
    quorlix_getenv = hostGetenv;
    quorlix_abort = hostAbort;
    quorlix_InitWait = hostFetchInitWait;
    quorlix_DoWait = hostDoWait;
    quorlix_CloseWait = hostCloseWait;
    if (winInitQuorlix() == 0) fprintf(stderr, "dalvex-demo: no network\n");
    char cache[300];
    outputPath(cache, sizeof cache, "cache");
    if (!makeDirectory(cache)) return false;
    InitCache(cache, 1 << 20, 0, 0, 0, NULL);
    return true;
}

static void freeScene(void) {
    /* Untracked objects are freed with no table current. */
    for (int32_t i = 0; i < gSceneCount; ++i) Free_GEN3D(gScene[i]);
    gSceneCount = 0;
    gScene[0] = NULL;
}

static void shutDown(void) {
    freeScene();
    CleanCache();
    winCloseQuorlix();
    notifyExit();
    msgFreeMessages();
    TrashRegister(NULL, NULL);
    gWindow = NULL;
    gPrefsPtr = NULL;
    Tcl_DeleteHashTable(&gFunctions);
}

/* ------------------------------------------------------------------------------------------- running commands */

typedef bool (*Command)(void);

typedef enum Outcome { COMMAND_DONE, COMMAND_FAILED, COMMAND_RAISED } Outcome;

/* Runs a command as a host does: a fresh tracking table current, a recovery point set. After a raise every block
 * the command allocated is freed and every connection it left open is closed; after a return the command has
 * moved what it keeps out of the table, and the table goes. */
static Outcome runCommand(Command body) {
    GarbyTable* const table = garbyNew();
    gGarbage = table;
    Outcome outcome;
    if (setjmp(gGarbyJumping) == 0) {
        outcome = body() ? COMMAND_DONE : COMMAND_FAILED;
        garbyRemove(table);
    } else {
        outcome = COMMAND_RAISED;
        garbyFlushMemory(table);
        net_close_opened();
    }
    gGarbage = NULL;
    /* Tell the window's observers what changed. */
    notifyLoop();
    return outcome;
}

static void report(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    fputs("    ", stdout);
    vprintf(format, arguments);
    putchar('\n');
    va_end(arguments);
}

static bool check(bool ok, const char* what) {
    if (!ok) report("FAILED: %s", what);
    return ok;
}

static bool near(double measured, double expected, double tolerance) {
    return fabs(measured - expected) <= tolerance * fabs(expected);
}

static void paint(GEN3D* object, uint8_t red, uint8_t green, uint8_t blue) {
    object->color[0] = red;
    object->color[1] = green;
    object->color[2] = blue;
}

/* ------------------------------------------------------------------------------------------------- commands */

/* A vertical cylinder: two n-gons from the circle primitive joined by quads, each facet wound outward. */
static GEN3D* makeCylinder(const POINT3D* bottomCentre, double radius, double height, int32_t n) {
    const POINT3D up = {0, 1, 0};
    POINT3D* ring = Creer_cercle(bottomCentre, &up, radius, n);
    GEN3D* cylinder = Init_GEN3D(GEN3D_SHAPE, NULL);
    int32_t* bottom = Alloc(n, sizeof(int32_t));
    int32_t* top = Alloc(n, sizeof(int32_t));
    for (int32_t i = 0; i < n; ++i) {
        const POINT3D above = {ring[i].x, ring[i].y + (float)height, ring[i].z};
        bottom[i] = Cree_point_forme(cylinder, &ring[i]);
        top[i] = Cree_point_forme(cylinder, &above);
    }
    /* turn > 0: the circle runs counterclockwise seen from above. Wind the bottom cap to face down, the top up,
     * and the sides out. */
    const double turn = (ring[0].z - bottomCentre->z) * (ring[1].x - bottomCentre->x) -
                        (ring[0].x - bottomCentre->x) * (ring[1].z - bottomCentre->z);
    int32_t* reversed = Alloc(n, sizeof(int32_t));
    for (int32_t i = 0; i < n; ++i) reversed[i] = bottom[n - 1 - i];
    Cree_facette_forme(cylinder, n, turn < 0 ? bottom : reversed);
    for (int32_t i = 0; i < n; ++i) reversed[i] = top[n - 1 - i];
    Cree_facette_forme(cylinder, n, turn < 0 ? reversed : top);
    for (int32_t i = 0; i < n; ++i) {
        const int32_t j = (i + 1) % n;
        const int32_t side[4] = {bottom[i], bottom[j], top[j], top[i]};
        const int32_t flipped[4] = {bottom[i], top[i], top[j], bottom[j]};
        Cree_facette_forme(cylinder, 4, turn < 0 ? flipped : side);
    }
    Free(reversed);
    Free(top);
    Free(bottom);
    Free(ring);
    Update_Box_GEN3D(cylinder);
    return cylinder;
}

static bool buildBlock(void) {
    /* Its bottom face sits on the ground, centred at the origin; the primitive makes no edges. */
    const POINT3D base = {0, 0, 0};
    GEN3D* block = Creer_cube(40, 40, 40, &base);
    Cree_aretes_forme(block);
    paint(block, 90, 150, 210);
    const double volume = VolumeForme(block), area = AireDeveloppeeForme(block);
    report("block: %d points, %d facets, volume %.1f (40^3 = 64000), area %.1f (9600)", block->mesh.pointCount,
           block->mesh.facetCount, volume, area);
    addToScene(block);
    return check(near(volume, 64000, 1e-6) && near(area, 9600, 1e-6), "the block's volume and area");
}

/* Drills the block: the boolean difference of the block and a cylinder through it. The hole takes out the volume
 * of a 24-sided prism, 24/2 r^2 sin(2 pi / 24) times the block's height. */
static bool drillBlock(void) {
    GEN3D* block = gScene[0];
    const double radius = 12, height = 40;
    const POINT3D below = {0, -10, 0};
    GEN3D* drill = makeCylinder(&below, radius, height + 20, 24);
    GEN3D* drilled = boolGEN3DwithGEN3D2(block, drill, BOOL_FIRST_MINUS_SECOND);
    Free_GEN3D(drill);
    if (!check(drilled != NULL, "the boolean difference")) return false;
    paint(drilled, 90, 150, 210);
    const double hole = 12.0 * radius * radius * sin(2 * M_PI / 24) * height;
    const double volume = VolumeForme(drilled), expected = 40.0 * 40.0 * 40.0 - hole;
    report("drilled block: %d points, %d facets, volume %.1f (40^3 - prism %.1f = %.1f), area %.1f",
           drilled->mesh.pointCount, drilled->mesh.facetCount, volume, hole, expected, AireDeveloppeeForme(drilled));
    /* The drilled block takes the block's place in the scene. The block is untracked: while a table is current,
     * Free leaves alone what the table does not hold, so it goes inside a safe bracket. */
    garbyValidGEN3D(drilled, gGarbage, NULL);
    gScene[0] = drilled;
    garbyEnterSafe();
    Free_GEN3D(block);
    garbyGoOutSafe();
    /* The area loses the two 24-gons and gains the prism's 24 sides. */
    const double area = 40.0 * 40.0 * 6 - hole / height * 2 + 24 * 2 * radius * sin(M_PI / 24) * height;
    return check(near(volume, expected, 1e-4) && near(AireDeveloppeeForme(drilled), area, 1e-4) && IsClosed(drilled),
                 "the drilled block's volume, area and closure");
}

/* A closed polyline of n points on a circle of a radius about a centre, in the plane of two unit axes. */
static GEN3D* makeRing(const POINT3D* centre, double radius, const POINT3D* u, const POINT3D* v, int32_t n) {
    GEN3D* ring = Init_GEN3D(GEN3D_CURVE, NULL);
    for (int32_t i = 0; i < n; ++i) {
        const double a = 2 * M_PI * i / n, cu = radius * cos(a), cv = radius * sin(a);
        const POINT3D p = {(float)(centre->x + cu * u->x + cv * v->x), (float)(centre->y + cu * u->y + cv * v->y),
                           (float)(centre->z + cu * u->z + cv * v->z)};
        Cree_point_forme(ring, &p);
    }
    Cree_aretes_courbe(ring);
    Update_Box_GEN3D(ring);
    return ring;
}

/* Sweeps a 12-sided profile round a 32-sided path, keeping it across the path: a ring torus. By Pappus its
 * volume is the profile's area times the length of the path its centre follows. */
static bool sweepProfile(void) {
    const double pathRadius = 28, profileRadius = 7;
    const POINT3D centre = {85, 8, 0}, x = {1, 0, 0}, y = {0, 1, 0}, z = {0, 0, 1};
    GEN3D* path = makeRing(&centre, pathRadius, &x, &z, 32);
    const POINT3D start = {(float)(centre.x + pathRadius), centre.y, centre.z};
    GEN3D* profile = makeRing(&start, profileRadius, &x, &y, 12);
    GEN3D* torus = Sweep_GEN3D(profile, path, 0x4, 1.0);
    const double pathLength = Longueur_courbe(path->mesh.points, path->mesh.pointCount, true);
    Free_GEN3D(profile);
    Free_GEN3D(path);
    if (!check(torus != NULL, "the sweep")) return false;
    paint(torus, 120, 190, 110);
    const double section = 3 * profileRadius * profileRadius; /* 12 / 2 r^2 sin(2 pi / 12) */
    const double volume = VolumeForme(torus), expected = section * pathLength;
    report("swept ring: %d points, %d facets, volume %.1f (Pappus: %.1f), area %.1f", torus->mesh.pointCount,
           torus->mesh.facetCount, volume, expected, AireDeveloppeeForme(torus));
    addToScene(torus);
    return check(near(volume, expected, 0.02) && IsClosed(torus), "the swept ring's volume and closure");
}

static bool sampleSphere(void) {
    const POINT3D centre = {-70, 25, 0};
    const double radius = 25;
    GEN3D* sphere = Update_Sphere_To_NURBS(&centre, radius, 6);
    if (!check(sphere != NULL && sphere->mesh.patch != NULL, "a sphere driven by a NURBS patch")) return false;
    paint(sphere, 230, 170, 60);
    const double volume = VolumeForme(sphere), area = AireDeveloppeeForme(sphere);
    const double trueVolume = 4.0 / 3.0 * M_PI * radius * radius * radius, trueArea = 4 * M_PI * radius * radius;
    const Patch_NURBS* patch = sphere->mesh.patch;
    report("NURBS sphere: patch of %d x %d control points, degrees %d and %d, sampled into %d points and %d facets",
           patch->rowCount, patch->rowLength, patch->degreeU, patch->degreeV, sphere->mesh.pointCount,
           sphere->mesh.facetCount);
    report("  volume %.1f (4/3 pi r^3 = %.1f, %.2f%% under), area %.1f (4 pi r^2 = %.1f)", volume, trueVolume,
           100 * (1 - volume / trueVolume), area, trueArea);
    addToScene(sphere);
    /* Sampling a sphere by flat facets loses a little volume, never gains. */
    return check(volume < trueVolume && near(volume, trueVolume, 0.03) && near(area, trueArea, 0.03),
                 "the sphere's volume and area");
}

/* Smooths a cube: each facet becomes a grid of Bezier patches that pass through the cube's corners and meet the
 * next with a common tangent, so the copy is a closed rounded solid that bulges out of the cube between its
 * corners and stays inside the ball through them. */
static bool smoothCube(void) {
    const double side = 30;
    const POINT3D base = {0, 0, 70};
    GEN3D* cube = Creer_cube(side, side, side, &base);
    Cree_aretes_forme(cube);
    GEN3D* rounded = Smooth_GEN3D(cube, 0);
    Free_GEN3D(cube);
    if (!check(rounded != NULL, "the smoothing")) return false;
    paint(rounded, 200, 90, 120);
    const double volume = VolumeForme(rounded), ball = 4.0 / 3.0 * M_PI * pow(side * sqrt(3.0) / 2, 3);
    report(
        "smoothed cube: %d points, %d facets, volume %.1f (between the cube %.1f and the ball through its corners "
        "%.1f)",
        rounded->mesh.pointCount, rounded->mesh.facetCount, volume, side * side * side, ball);
    addToScene(rounded);
    return check(volume > side * side * side && volume < ball && IsClosed(rounded),
                 "the smoothed cube's volume and closure");
}

static const char* fontPath(void) {
    const char* chosen = getenv("DALVEX_DEMO_FONT");
    return chosen != NULL ? chosen : "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
}

static double curveLength(GEN3D* tree) {
    if ((tree->flags & GEN3D_GROUP) != 0) {
        double sum = 0;
        for (GEN3D* child = tree->firstChild; child != NULL; child = child->next) sum += curveLength(child);
        return sum;
    }
    return Longueur_courbe(tree->mesh.points, tree->mesh.pointCount, (tree->flags & GEN3D_OPEN) == 0);
}

static int32_t countCurves(const GEN3D* tree) {
    if ((tree->flags & GEN3D_GROUP) == 0) return (tree->flags & GEN3D_CURVE) != 0;
    int32_t count = 0;
    for (const GEN3D* child = tree->firstChild; child != NULL; child = child->next) count += countCurves(child);
    return count;
}

static void paintTree(GEN3D* tree, uint8_t red, uint8_t green, uint8_t blue) {
    paint(tree, red, green, blue);
    if ((tree->flags & GEN3D_GROUP) == 0) return;
    for (GEN3D* child = tree->firstChild; child != NULL; child = child->next) paintTree(child, red, green, blue);
}

static bool setWord(void) {
    TTFONT* font = Read_TTFONT(fontPath(), 3, 1, 0x409);
    if (!check(font->error == TTFONT_OK, "reading the font")) {
        report("font %s: error %d", fontPath(), font->error);
        Free_TTFONT(font);
        return false;
    }
    /* A glyph point (x, y) lands at (x, y) scale^2 / unitsPerEm, and the origin is scaled too: a scale of 7 sets
     * the word 49 units to the em, starting at (-80, 75). */
    const POINT3D scale = {7, 7, 1}, origin = {-80 / scale.x, 75 / scale.y, 0};
    GEN3D* word = String_2_REP3D(font, "Dalvex", &origin, &scale);
    report("font %s (%s): %d glyphs, %d kerning pairs", fontPath(), font->names[1] != NULL ? font->names[1] : "?",
           font->numGlyphs, font->kerningCount);
    Free_TTFONT(font);
    if (!check(word != NULL, "setting the word")) return false;
    paintTree(word, 30, 30, 30);
    Update_Box_GEN3D(word);
    report("\"Dalvex\": %d letters of %d curves, %d points, outline length %.1f, width %.1f", GroupSize_GEN3D(word),
           countCurves(word), dataGetNumPoints(word), curveLength(word), word->box.xmax - word->box.xmin);
    addToScene(word);
    return true;
}

static bool runTool(void) {
    char path[300];
    snprintf(path, sizeof path, "%s/libexample_tool.so", gExecutableDir);
    void* module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!check(module != NULL, "loading the plug-in tool")) {
        report("%s", dlerror());
        return false;
    }
    int32_t (*run)(float) = (int32_t(*)(float))dlsym(module, "exampleToolRun");
    const int32_t before = gSceneCount;
    const bool ran = run != NULL && run(120.0f) == 0;
    dlclose(module);
    if (!check(ran && gSceneCount == before + 1, "the tool's ring checked in")) return false;
    const GEN3D* ring = gScene[gSceneCount - 1];
    const double length = Longueur_courbe(ring->mesh.points, ring->mesh.pointCount, true);
    report("tool \"ring\" (%s): a NURBS circle of %d points, length %.1f (2 pi r = %.1f)", path, ring->mesh.pointCount,
           length, 2 * M_PI * 120);
    return check(near(length, 2 * M_PI * 120, 0.01), "the ring's length");
}

/* A command that raises: it asks for an object by a number that no object has. The host's recovery point
 * catches it; the command's blocks go with its table. */
static int32_t gLostId;

static bool lookUpLostObject(void) {
    (void)Alloc(1000, 1000); /* freed by the flush after the raise */
    Find_GEN3DById(gLostId);
    return true;
}

static bool forgetObject(void) {
    GEN3D* gone = Init_GEN3D(GEN3D_SHAPE, NULL);
    gLostId = gone->id;
    Free_GEN3D(gone);
    return true;
}

static Image* gImage;

static bool drawPicture(void) {
    PUSH_VIEW();
    New_view(PICTURE_WIDTH, PICTURE_HEIGHT, NULL);
    Make_recul(gScene);
    /* From higher than level, so that the hole shows, and a little closer than the framing. */
    Move3D(MOVE3D_RAISE);
    Move3D(MOVE3D_RAISE);
    Move3D(MOVE3D_RAISE);
    Move3D(MOVE3D_DOLLY_IN);
    Move3D(MOVE3D_DOLLY_IN);
    drawScene(gImage, gScene);
    bool ok = true;
    const struct {
        const char* name;
        int32_t format;
    } pictures[] = {{"scene.bmp", PICINFO_BMP}, {"scene.tga", PICINFO_TGA}, {"scene.pict", PICINFO_PICT}};
    for (size_t i = 0; i < sizeof pictures / sizeof pictures[0]; ++i) {
        char path[300];
        outputPath(path, sizeof path, pictures[i].name);
        ok = check(writePicture(gImage, path, pictures[i].format), path) && ok;
        report("picture: %s (%d x %d)", path, PICTURE_WIDTH, PICTURE_HEIGHT);
    }
    /* Read the BMP back through the library: a pixel of the block's face must be there. */
    char bmp[300];
    outputPath(bmp, sizeof bmp, "scene.bmp");
    PICINFO* back = OpenPICINFO(bmp, PICINFO_BMP);
    ok = check(back != NULL && back->width == PICTURE_WIDTH && back->height == PICTURE_HEIGHT, "reading the BMP") && ok;
    if (back != NULL) {
        int32_t same = 0;
        for (int32_t y = 0; y < PICTURE_HEIGHT; y += 7)
            for (int32_t x = 0; x < PICTURE_WIDTH; x += 7) {
                uint8_t rgb[3];
                GetPICINFO(back, x, y, rgb);
                same += memcmp(rgb, gImage->rgb + 3 * ((size_t)y * PICTURE_WIDTH + x), 3) == 0;
            }
        const int32_t sampled = ((PICTURE_HEIGHT + 6) / 7) * ((PICTURE_WIDTH + 6) / 7);
        ok = check(same == sampled, "the BMP read back equals the drawing") && ok;
    }
    FreePICINFO(back);
    PULL_VIEW();
    return ok;
}

static bool recordMovie(void) {
    char path[300];
    outputPath(path, sizeof path, "turntable.avi");
    PUSH_VIEW();
    New_view(PICTURE_WIDTH / 2, PICTURE_HEIGHT / 2, NULL);
    Make_recul(gScene);
    Move3D(MOVE3D_RAISE);
    Move3D(MOVE3D_RAISE);
    Move3D(MOVE3D_DOLLY_IN);
    Move3D(MOVE3D_DOLLY_IN);
    Image* frameImage = newImage(PICTURE_WIDTH / 2, PICTURE_HEIGHT / 2);
    Movie* movie = movieOpenMovie(path, 0, frameImage->width, frameImage->height, MOVIE_FRAMES);
    bool ok = check(movie != NULL, "opening the movie");
    if (movie != NULL) {
        _DVEX_InitWait(TITLE_TURNTABLE, 1, MOVIE_FRAMES, 0);
        for (int32_t frame = 0; frame < MOVIE_FRAMES && ok; ++frame) {
            drawScene(frameImage, gScene);
            const MOVIEFRAME picture = {{0}, imageToDIB(frameImage)};
            ok = check(picture.dib != NULL && movieWriteFrame(movie, &picture, frame), "writing a frame");
            dvxFreeMemory(picture.dib);
            /* One orbit step is pi/16: 32 of them make the full turn. */
            SlowMove3D(MOVE3D_ORBIT_LEFT, 32.0 / MOVIE_FRAMES);
            _DVEX_DoWait(frame + 1);
        }
        _DVEX_CloseWait();
        movieCloseMovie(movie);
    }
    freeImage(frameImage);
    PULL_VIEW();
    struct stat status;
    ok = ok && stat(path, &status) == 0;
    report("movie: %s (%d frames of %d x %d at %d a second, %s, %lld bytes)", path, MOVIE_FRAMES, PICTURE_WIDTH / 2,
           PICTURE_HEIGHT / 2, gPrefs.movieRate, gPrefs.movieCompressor == MOVIE_CODEC_MJPG ? "JPEG" : "uncompressed",
           ok ? (long long)status.st_size : 0LL);
    return ok;
}

/* Fetches a URL, checks the text, stores the document in the disk cache and reads it back from there. */
static bool fetchAndCache(const char* url, const char* expected) {
    URLParts* parts = ParseURL(url);
    Document* document = LoadDocument(parts, 0, NULL, 1);
    bool ok = check(document != NULL && document->status == DOCUMENT_OK, url);
    if (ok) {
        report("fetched %s: %u bytes of %s", url, document->length,
               document->contentType != NULL ? document->contentType : "?");
        ok = check(document->length == strlen(expected) && memcmp(document->data, expected, document->length) == 0,
                   "the document's text");
        WriteCache(document);
        if (IsCached(parts)) {
            Document* cached = ReadCache(parts);
            ok = check(cached != NULL && cached->length == document->length, "reading the cache") && ok;
            report("  and served again from the disk cache (%u bytes)", cached != NULL ? cached->length : 0);
            DestroyDocument(cached);
        } else {
            report("  (not stored in the disk cache: %s documents are not cached)", parts->protocol);
        }
    }
    DestroyDocument(document);
    DestroyURLParts(parts);
    return ok;
}

static const char kDocument[] = "A document fetched by the example host.\n";

static bool fetchFile(void) {
    char path[300], url[320];
    outputPath(path, sizeof path, "document.txt");
    if (!check(writeText(path, kDocument), path)) return false;
    snprintf(url, sizeof url, "file://%s", path);
    return fetchAndCache(url, kDocument);
}

static bool fetchHttp(void) {
    LoopbackServer* server = startLoopbackServer(kDocument);
    if (!check(server != NULL, "starting the loopback server")) return false;
    char url[100];
    snprintf(url, sizeof url, "http://127.0.0.1:%d/document.txt", loopbackPort(server));
    const bool ok = fetchAndCache(url, kDocument);
    return check(stopLoopbackServer(server), "the loopback server saw one request") && ok;
}

/* ------------------------------------------------------------------------------------------------- the steps */

typedef struct Step {
    const char* title;
    Command body;
    Outcome expected;
} Step;

static const Step kSteps[] = {
    {"build a block", buildBlock, COMMAND_DONE},
    {"drill the block: a boolean difference with a cylinder", drillBlock, COMMAND_DONE},
    {"sweep a profile round a path", sweepProfile, COMMAND_DONE},
    {"smooth a cube", smoothCube, COMMAND_DONE},
    {"sample a NURBS sphere", sampleSphere, COMMAND_DONE},
    {"set a word in a TrueType font", setWord, COMMAND_DONE},
    {"let a plug-in tool call the host through the bridge", runTool, COMMAND_DONE},
    {"forget an object", forgetObject, COMMAND_DONE},
    {"look the forgotten object up: the command raises and the host recovers", lookUpLostObject, COMMAND_RAISED},
    {"draw the scene through the library's projection into pictures", drawPicture, COMMAND_DONE},
    {"record a turntable movie", recordMovie, COMMAND_DONE},
    {"fetch a file URL", fetchFile, COMMAND_DONE},
    {"fetch an http URL from a loopback server", fetchHttp, COMMAND_DONE},
};

static void findExecutableDirectory(const char* argv0) {
    char self[256];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
        self[n] = '\0';
    } else {
        snprintf(self, sizeof self, "%s", argv0);
    }
    char* slash = strrchr(self, '/');
    if (slash != NULL) *slash = '\0';
    snprintf(gExecutableDir, sizeof gExecutableDir, "%s", slash != NULL ? self : ".");
}

int main(int argc, char** argv) {
    findExecutableDirectory(argv[0]);
    const char* output = argc > 1 ? argv[1] : "dalvex-demo";
    if (!makeDirectory(output) || realpath(output, gOutput) == NULL || strlen(gOutput) > 150) {
        fprintf(stderr, "dalvex-demo: cannot use the output directory %s\n", output);
        return 1;
    }
    printf("dalvex-demo: files in %s\n", gOutput);
    if (!startUp()) return 1;
    printf("started: slots bound, installation %s, messages in %s, cache ready\n", QUELPATH,
           getLangageCodeName(gPrefs.language));
    gImage = newImage(PICTURE_WIDTH, PICTURE_HEIGHT);

    const int32_t count = (int32_t)(sizeof kSteps / sizeof kSteps[0]);
    for (int32_t i = 0; i < count && gImage != NULL; ++i) {
        printf("[%d/%d] %s\n", i + 1, count, kSteps[i].title);
        const Outcome outcome = runCommand(kSteps[i].body);
        if (outcome == COMMAND_RAISED) report("raised: \"%s\"; the command's memory is flushed", eventerror);
        if (outcome != kSteps[i].expected) {
            report("FAILED: the command %s", outcome == COMMAND_RAISED ? "raised" : "did not succeed");
            ++gFailures;
        }
    }
    freeImage(gImage);
    shutDown();
    printf("shut down in order: cache, network, notification, messages, clean-ups\n");
    if (gFailures != 0) {
        printf("dalvex-demo: %d step(s) FAILED\n", gFailures);
        return 1;
    }
    printf("dalvex-demo: every step succeeded; files in %s\n", gOutput);
    return 0;
}
