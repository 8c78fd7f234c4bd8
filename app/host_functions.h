// The host functions scripts call by index, and their registration with the engine.
#pragma once
#include "engine/aru_api.h"

// Registers indices 0-15 in the order 0, 1, 2, 4, 3, 5, 7, 6, 8 .. 15.
void RegisterHostFunctions();

// The first drive letter 'A'..'Z' of a CD-ROM drive holding marker at its root, else 255.
unsigned char FindCdromDrive(const char *marker);

// The host functions of this module, by index.
HLOCAL ARU_CALL HostRequestExit(HLOCAL argument);        // 2
HLOCAL ARU_CALL HostGetCdromDrive(HLOCAL argument);      // 3
HLOCAL ARU_CALL HostIgnore(HLOCAL argument);             // 4, 5
HLOCAL ARU_CALL HostDisableMenuPos0(HLOCAL argument);    // 6
HLOCAL ARU_CALL HostGetStatusFlag(HLOCAL argument);      // 7
HLOCAL ARU_CALL HostRequestScreenMode(HLOCAL argument);  // 8
HLOCAL ARU_CALL HostRequestColourDepth(HLOCAL argument); // 9
HLOCAL ARU_CALL HostGetSlotLabel(HLOCAL argument);       // 12
HLOCAL ARU_CALL HostRequestLoad(HLOCAL argument);        // 13
HLOCAL ARU_CALL HostGetSlotNumber(HLOCAL argument);      // 14
HLOCAL ARU_CALL HostEnterNames(HLOCAL argument);         // 15
