// The show's effect table and the orders in which the Timeline visits the
// effects. An effect joins the show by naming its creator in its row.
#include "demo/timeline.h"

#include "demo/bars_effect.h"
#include "demo/disc_ring_effect.h"
#include "demo/final_picture_effect.h"
#include "demo/flash_effect.h"
#include "demo/group_scene_effect.h"
#include "demo/hedra_effect.h"
#include "demo/logo_effect.h"
#include "demo/makai_effect.h"
#include "demo/picture_effect.h"
#include "demo/ripple_grid_effect.h"
#include "demo/wave_grid_effect.h"

namespace {
// Not above 0, so the constructor leaves the effect's triggerPosition alone.
constexpr MusicPosition None = -1;
}  // namespace

// The constructor places each effect by its slot field, so row order sets only the creation order,
// and each slot needs one row. Durations also set speeds: a ripple sheet recedes 10 units per
// duration, so 13.0 seconds gives about 0.77 units a second. rippleGrid2 starts at order 48, one
// order before its recede cue and the background's fade-out.
const TimelineEntry kTimelineTable[TimelineSlotCount] = {
    {SlotLogo, "logo", 0.0f, 23.5f, 30.0f, None, CreateLogoEffect},
    {SlotBars, "bars", 0.0f, Forever, 30.0f, MakeMusicPosition(9, 48), CreateBarsEffect},
    {SlotDiscRing, "discRing", 0.0f, Forever, 30.0f, MakeMusicPosition(15, 48), CreateDiscRingEffect},
    {SlotFlash, "flash", 0.0f, Forever, 30.0f, None, CreateFlashEffect},
    {SlotFinalPicture, "finalPicture", 0.0f, 17.58f, 30.0f, MakeMusicPosition(50, 0), CreateFinalPictureEffect},
    {SlotWaveGrid, "waveGrid", 0.0f, 15.0f, 30.0f, MakeMusicPosition(22, 0), CreateWaveGrid},
    {SlotPictures, "pictures", 0.0f, Forever, 30.0f, MakeMusicPosition(37, 0), CreatePictureEffect},
    {SlotRippleGrid1, "rippleGrid1", 0.0f, 11.71f, 30.0f, MakeMusicPosition(6, 0), CreatePlainRippleGrid},
    {SlotHedra, "hedra", 0.0f, 17.784f, 30.0f, MakeMusicPosition(10, 0), CreateHedraEffect},
    {SlotMakai, "makai", 0.0f, 317.68f, 30.0f, MakeMusicPosition(16, 0), CreateMakaiEffect},
    {SlotGroupScene, "groupScene", 0.0f, 50.0f, 30.0f, MakeMusicPosition(36, 0), CreateGroupSceneEffect},
    // The fogged variant: its creator sets the variant flag.
    {SlotRippleGrid2, "rippleGrid2", 0.0f, 13.0f, 30.0f, MakeMusicPosition(48, 0), CreateFoggedRippleGrid},
};

// Each order array must name every slot once: one left out is skipped by that pass, one repeated
// is visited twice. The ripple grids' Load draws from and reseeds the shared random generator, so
// moving them relative to its other users changes the picture.
const TimelineSlot kLoadOrder[TimelineSlotCount] = {
    SlotLogo,       SlotFinalPicture, SlotPictures, SlotRippleGrid1, SlotRippleGrid2, SlotGroupScene,
    SlotHedra,      SlotMakai,        SlotFlash,    SlotWaveGrid,    SlotBars,        SlotDiscRing};

const TimelineSlot kUpdateOrder[TimelineSlotCount] = {
    SlotLogo,  SlotFinalPicture, SlotPictures,   SlotRippleGrid1, SlotRippleGrid2, SlotHedra,
    SlotMakai, SlotGroupScene,   SlotFlash,      SlotWaveGrid,    SlotBars,        SlotDiscRing};

// The layering of the show: later effects cover earlier ones; the flash is last.
const TimelineSlot kDrawOrder[TimelineSlotCount] = {
    SlotLogo,  SlotFinalPicture, SlotBars,     SlotDiscRing, SlotRippleGrid1, SlotRippleGrid2,
    SlotHedra, SlotMakai,        SlotGroupScene, SlotWaveGrid, SlotPictures,  SlotFlash};

// Unload stops at the first negative result, so if SlotHedra fails, SlotMakai and the slots after
// it are not unloaded.
const TimelineSlot kUnloadOrder[TimelineSlotCount] = {
    SlotLogo,  SlotFinalPicture, SlotPictures,   SlotRippleGrid1, SlotRippleGrid2, SlotHedra,
    SlotMakai, SlotGroupScene,   SlotFlash,      SlotWaveGrid,    SlotBars,        SlotDiscRing};

// A slot missing here would still be freed, but only after the destructor's body, with the
// effects_ array itself.
const TimelineSlot kDestroyOrder[TimelineSlotCount] = {
    SlotGroupScene, SlotHedra, SlotMakai,    SlotRippleGrid1, SlotRippleGrid2, SlotLogo,
    SlotFinalPicture, SlotPictures, SlotFlash, SlotWaveGrid,  SlotBars,        SlotDiscRing};
