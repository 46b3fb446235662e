// Game & Watch catalogue: the rows the combo carries, one per model, each
// beside its picture.
//
// Every text is exactly as the program shows and stores it (UTF-8 here,
// written to files as Windows-1252). Titles repeat with other models; rows 27
// and 29 end in a blank.
//
// One picture file per row position, under "Box-Art/GW/" of the installation
// folder, each under a short name of its own, case as filed; one row without
// art shows "no.png".

#include "catalogue/CatalogueData.h"

namespace hoardlin {

const CatalogueEntry kGwCatalogue[63] = {
    /* 0 */ {"• Ball | RGW-001 | 2011 | Club Dediredo Reissue", "clubBall.png"},
    /* 1 */ {"• Ball/Toss-Up | AC-01 | 4/28/80 | Silver Series", "BALL.png"},
    /* 2 */ {"• Balloon Fight | BF-107 | 3/1/88 | New Wide Screen Series", "Balloon1.png"},
    /* 3 */ {"• Balloon Fight | BF-803 | 11/1/86 | Crystal Screen Series", "Balloon2.png"},
    /* 4 */ {"• BlackJack | BJ-60 | 2/15/85 | Multi Screen Series", "BlackJack.png"},
    /* 5 */ {"• Bombsweeper | BD-62 | 6/1/87 | Multi Screen Series", "Bomb.png"},
    /* 6 */ {"• Boxing/Punch-Out | BX-301 | 7/31/84 | Micro Series", "Boxing.png"},
    /* 7 */ {"• Chef | FP-24 | 9/8/81 | Wide Screen Series", "Chef.png"},
    /* 8 */ {"• Climber | DR-106 | 3/1/88 | New Wide Screen Series", "Climber.png"},
    /* 9 */ {"• Climber | DR-802 | 7/1/86 | Crystal Screen Series", "Climber2.png"},
    /* 10 */ {"• Crab Grab | UD-202 | 2/21/84 | Super Color Series", "Crab.png"},
    /* 11 */ {"• Donkey Kong 2 | JR-55 | 3/7/83 | Multi Screen Series", "Donkey Kong 2.png"},
    /* 12 */ {"• Donkey Kong 3 | AK-302 | 8/20/84 | Micro Series", "Donkey Kong 3.png"},
    /* 13 */ {"• Donkey Kong Circus | MK-96 | 9/1/84 | Panorama Series", "DKcircus.png"},
    /* 14 */ {"• Donkey Kong | DK-52 | 6/3/82 | Multi Screen Series", "DK.png"},
    /* 15 */ {"• Donkey Kong Hockey | HK-303 | 11/13/84 | Micro Series", "DKhocky.png"},
    /* 16 */ {"• Donkey Kong Jr | CJ-71 | 4/28/83 | Tabletop Series", "Donkey Kong Jr1.png"},
    /* 17 */ {"• Donkey Kong Jr | CJ-93 | 10/7/83 | Panorama Series", "Donkey Kong Jr2.png"},
    /* 18 */ {"• Donkey Kong Jr | DJ-101 | 10/26/82 | New Wide Screen Series", "Donkey Kong Jr3.png"},
    /* 19 */ {"• Egg | EG-26 | 10/1/81 | Wide Screen Series", "egg.png"},
    /* 20 */ {"• Fire Attack | ID-29 | 3/26/82 | Wide Screen Series", "fire.png"},
    /* 21 */ {"• Fire | FR-27 | 12/4/81 | Wide Screen Series", "fire2.png"},
    /* 22 */ {"• Fire | RC-04 | 7/31/80 | Silver Series", "fire3.png"},
    /* 23 */ {"• Flagman | FL-02 | 6/5/80 | Silver Series", "flagman.png"},
    /* 24 */ {"• Goldcliff | MV-64 | 10/1/88 | Multi Screen Series", "gold.png"},
    /* 25 */ {"• Greenhouse | GH-54 | 12/6/82 | Multi Screen Series", "Greenhouse.png"},
    /* 26 */ {"• Helmet/Headache | CN-07 | 2/21/81 | Gold Series", "Headache.png"},
    /* 27 */ {"• Judge | IP-05 | 10/4/80 | Silver Series ", "Judge.png"},
    /* 28 */ {"• Lifeboat | TC-58 | 10/1/83 | Multi Screen Series", "Lifeboat.png"},
    /* 29 */ {"• Lion | LN-08 | 4/29/81 | Gold Series ", "Lion.png"},
    /* 30 */ {"• Manhole | MH-06 | 1/29/81 | Gold Series", "Manhole.png"},
    /* 31 */ {"• Manhole | NH-103 | 8/24/83 | New Wide Screen Series", "Manhole2.png"},
    /* 32 */ {"• Mario Bros. | MW-56 | 3/14/83 | Multi Screen Series", "Mario1.png"},
    /* 33 */ {"• Mario The Juggler | MB-108 | 10/1/91 | New Wide Screen Series", "Mario2.png"},
    /* 34 */ {"• Mario's Bombs Away | PB-94 | 11/10/83 | Panorama Series", "Mario3.png"},
    /* 35 */ {"• Mario's Cement Factory | CM-72 | 4/28/83 | Tabletop Series", "Mario4.png"},
    /* 36 */ {"• Mario's Cement Factory | ML-102 | 6/16/83 | New Wide Screen Series", "Mario5.png"},
    /* 37 */ {"• Mickey & Donald | DM-53 | 11/12/82 | Multi Screen Series", "MandD.png"},
    /* 38 */ {"• Mickey Mouse | MC-25 | 10/9/81 | Wide Screen Series", "micky1.png"},
    /* 39 */ {"• Mickey Mouse | DC-95 | 2/1/84 | Panorama Series", "micky2.png"},
    /* 40 */ {"• Octopus | OC-22 | 7/16/81 | Wide Screen Series", "octopus.png"},
    /* 41 */ {"• Oil Panic | OP-51 | 5/28/82 | Multi Screen Series", "oilp.png"},
    /* 42 */ {"• Parachute | PR-21 | 6/19/81 | Wide Screen Series", "Parachute.png"},
    /* 43 */ {"• Pinball | PB-59 | 12/5/83 | Multi Screen Series", "pinball.png"},
    /* 44 */ {"• Popeye | PG-74 | 8/1/83 | Tabletop Series", "popTable.png"},
    /* 45 */ {"• Popeye | PG-92 | 8/30/83 | Panorama Series", "no.png"},
    /* 46 */ {"• Popeye | PP-23 | 8/5/81 | Wide Screen Series", "pop2.png"},
    /* 47 */ {"• Rainshower | LP-57 | 8/1/83 | Multi Screen Series", "rain.png"},
    /* 48 */ {"• Safebuster | JB-63 | 1/1/88 | Multi Screen Series", "safe.png"},
    /* 49 */ {"• Snoopy | SM-73 | 7/5/83 | Tabletop Series", "snoopy1.png"},
    /* 50 */ {"• Snoopy | SM-91 | 8/30/83 | Panorama Series", "snoopy2.png"},
    /* 51 */ {"• Snoopy Tennis | SP-30 | 4/28/82 | Wide Screen Series", "snoopy3.png"},
    /* 52 */ {"• Spitball Sparky | BU-201 | 2/7/84 | Super Color Series", "Spitball.png"},
    /* 53 */ {"• Squish | MG-61 | 4/1/86 | Multi Screen Series", "Squish.png"},
    /* 54 */ {"• Super Mario Bros. | YM-801 | 6/1/86 | Crystal Screen Series", "Smario1.png"},
    /* 55 */ {"• Super Mario Bros. | YM-105 | 3/1/88 | New Wide Screen Series", "smario2.png"},
    /* 56 */ {"• Super Mario Bros. | YM-901 | 1987 | Special Edition", "OMGsuperRARE.png"},
    /* 57 */ {"• Super Mario Bros. | 11/13/2020", "Smario.png"},
    /* 58 */ {"• Tropical Fish | TF-104 | 7/1/85 | New Wide Screen Series", "Tfish.png"},
    /* 59 */ {"• Turtle Bridge | TL-28 | 2/1/82 | Wide Screen Series", "Turtle.png"},
    /* 60 */ {"• Vermin | MT-03 | 7/10/80 | Silver Series", "Verman.png"},
    /* 61 */ {"• Zelda | ZL-65 | 8/1/89 | Multi Screen Series", "Zelda.png"},
    /* 62 */ {"• Zelda | 11/12/2021", "Zelda2.png"},
};

} // namespace hoardlin
