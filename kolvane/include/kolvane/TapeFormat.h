#pragma once

// eDCITapeFormat: the tape formats of tape-machine cues and playlist events. Any value
// outside the named ones shows as "(unknown)".

enum eDCITapeFormat : int {
    eDCITapeFormatUnknown = 0,
    eDCITapeFormatBetaSP = 1,
    eDCITapeFormatBetaSX = 2,
    eDCITapeFormatVHS = 3,
    eDCITapeFormatDV = 4,
    eDCITapeFormatDVC = 5,
    eDCITapeFormatXDCAM = 6,
};
