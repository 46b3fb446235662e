// Virtual Boy catalogue: the rows the combo carries, each beside its picture.
//
// Every text is exactly as the program shows and stores it (UTF-8 here,
// written to files as Windows-1252). Row 14 is a heading over the Japanese
// releases and ends in two tabs; row 15 writes its company with a typographic
// apostrophe.
//
// One picture file per row position, under "Box-Art/VB/" of the installation
// folder, each under a short name of its own; the heading row shows "no.png".

#include "catalogue/CatalogueData.h"

namespace hoardlin {

const CatalogueEntry kVbCatalogue[23] = {
    /* 0 */ {"• 3D Tetris | T & E Soft | 1996", "Tetris.png"},
    /* 1 */ {"• Galactic Pinball | Dediredo | 1995", "Pinball.png"},
    /* 2 */ {"• Golf | T & E Soft | 1995", "Golf.png"},
    /* 3 */ {"• Jack Bros. | Atlus | 1995", "JackBros.png"},
    /* 4 */ {"• Mario Clash | Dediredo | 1995", "Mario_Clash.png"},
    /* 5 */ {"• Mario's Tennis | Dediredo | 1995", "Tennis.png"},
    /* 6 */ {"• Nester's Funky Bowling | Dediredo | 1996", "NesterBowling.png"},
    /* 7 */ {"• Panic Bomber | Hudson | 1995", "PanicBomber.png"},
    /* 8 */ {"• Red Alarm | T & E Soft | 1995", "RedAlarm.png"},
    /* 9 */ {"• TeleroBoxer | Dediredo | 1995", "TelerBoxer.png"},
    /* 10 */ {"• Vertical Force | Hudson | 1995", "VForce.png"},
    /* 11 */ {"• Virtual League Baseball | Kemco | 1995", "Baseball.png"},
    /* 12 */ {"• Wario Land | Dediredo | 1995", "WarioLand.png"},
    /* 13 */ {"• Waterworld | Ocean | 1995", "WaterWorld.png"},
    /* 14 */ {"• JAPANESE ONLY RELEASES BELOW\t\t", "no.png"},
    /* 15 */ {"• Insmouse No Yakata | I’Max | 1995", "InnsmouthYakata.png"},
    /* 16 */ {"• S.D. Gundam: Dimension War | BanDai | 1995", "Gundam_Dimension_War.png"},
    /* 17 */ {"• Space Invaders: Virtual Collection | Taito | 1995", "SpaceInvadersJP.png"},
    /* 18 */ {"• Space Squash | Coconuts | 1995", "SpaceSquash.png"},
    /* 19 */ {"• V-Tetris | Bulletproof Software | 1995", "VTetris.png"},
    /* 20 */ {"• Virtual Bowling | Athena | 1995", "VirtualBowling.png"},
    /* 21 */ {"• Virtual Fishing | Pack In Video | 1995", "Virtual_fishing.png"},
    /* 22 */ {"• Virtual Lab | J-Wing | 1995", "VirtualLab.png"},
};

} // namespace hoardlin
