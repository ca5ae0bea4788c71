#pragma once

// resultCode: what the domain library's operations return instead of throwing, a code
// and up to ten text parameters. Callers test it with Success or Failed, never against 0
// alone: code 159 (a queued mirror creation) counts as success. Code 8 is a bug check.
//
// Parameters travel joined by line feeds; a parameter is plain text, "#RES#<id>" (a
// string of the library's table) or "#SYS#<code>" (the system's text for an error),
// replaced when the message is formatted.

#include "platform/CString.h"
#include "platform/Exception.h"
#include "platform/Types.h"
#include "platform/Window.h"
#include "kolvane/Export.h"
#include "tavrel/StringW.h"

class CProgressSink;

enum resultCodeNumber : LONG {
    rcSuccess = 0,
    rcStoryNoLongerExists = 1,
    rcCannotOpenConfigDatabase = 2,
    rcConfigDatabaseCorrupt = 3,
    rcObjectNotFound = 4,
    rcObjectAlreadyExists = 5,
    rcObjectCorrupt = 6,
    rcQueueObjectUnreadable = 7,
    rcBugCheck = 8,
    rcCancelledByUser = 9,
    rcNoClipboardDecoder = 10,
    rcNoDecoder = 11,
    rcCannotOpenFile = 12,
    rcFileAccessProblem = 13,
    rcNoFileDecoder = 14,
    rcNoExporter = 15,
    rcShortcutCorrupt = 16,
    rcSilentFail = 17,
    rcUnexpectedIOError = 18,
    rcFontNotInstalled = 19,
    rcNoDeletePermission = 20,
    rcStoryLocked = 21,
    rcStoryAlreadyInUse = 22,
    rcNoReorderPermission = 23,
    rcNoEditPermission = 24,
    rcNoCreatePermission = 25,
    rcFileCorrupt = 26,
    rcPrintJobAborted = 27,
    rcNoRenumberPermission = 28,
    rcVideoClipNotFound = 29,
    rcNotVexmarFile = 30,
    rcTrashcanItemGone = 31,
    rcClusterPrimaryDown = 32,
    rcPasswordRequired = 33,
    rcIncorrectPassword = 34,
    rcNameNotKnown = 35,
    rcConnectionFailed = 36,
    rcChannelNegotiationFailed = 37,
    rcRegistrySettingsCorrupt = 38,
    rcQueueServerDown = 39,
    rcConnectionNotLegal = 40,
    rcIndexingError = 41,
    rcNotImplemented = 42,
    rcAboveOnAirPosition = 43,
    rcNoArchivePermission = 44,
    rcNothingToArchive = 45,
    rcStoryInUseBy = 46,
    rcCannotConvertFormats = 47,
    rcCannotDecodeFile = 48,
    rcCannotDecodeData = 49,
    rcProtocolMismatch = 50,
    rcUnexpectedServer = 51,
    rcNoQueueAccess = 52,
    rcArchiveTargetNotSet = 53,
    rcCannotOpenDevice = 55,
    rcDeviceHardwareError = 56,
    rcDCIConfigCorrupt = 57,
    rcDCIDeviceNotDefined = 58,
    rcDCIChannelInUse = 59,
    rcDCIServerLost = 60,
    rcAutomationDeviceConfigInvalid = 61,
    rcNotConnectedToCluster = 63,
    rcClusterNotKnown = 64,
    rcStoryOnHold = 65,
    rcDirectDrawFailure = 66,
    rcArchiveServerLost = 67,
    rcIllegalPacket = 68,
    rcInvalidPacketData = 69,
    rcNotLoggedOn = 70,
    rcAccessDenied = 71,
    rcOperationInProgress = 72,
    rcClusterManagementLost = 73,
    rcQueueDoesNotExist = 74,
    rcClusterSynchronising = 77,
    rcServerInitialising = 78,
    rcServerNotRegistered = 81,
    rcQueueAlreadyExists = 82,
    rcQueueMirrored = 83,
    rcDatabaseServerDown = 84,
    rcQueueActive = 85,
    rcQueueIOFailure = 86,
    rcQueueDatabaseCorrupt = 87,
    rcServerIOFailure = 89,
    rcMirrorChannelDown = 90,
    rcQueueSynchronising = 91,
    rcQueueBusy = 92,
    rcObjectDown = 94,
    rcQueueFull = 95,
    rcEditLockRequired = 96,
    rcUserDoesNotExist = 97,
    rcUserAlreadyExists = 98,
    rcGroupDoesNotExist = 99,
    rcGroupAlreadyExists = 100,
    rcAccountDisabled = 101,
    rcNotAuthorisedToRun = 102,
    rcVideoClipDatabaseIOError = 103,
    rcNothingFound = 104,
    rcTooManyFound = 105,
    rcUserDatabaseIOError = 106,
    rcSystemUser = 107,
    rcSystemGroup = 108,
    rcArchiveQueueBusy = 109,
    rcArchiveServerClusterLost = 110,
    rcDCIServerClusterLost = 111,
    rcChannelPreempted = 112,
    rcDCIChannelAllocated = 113,
    rcDCIDeviceSoftError = 114,
    rcDCIDeviceHardError = 115,
    rcAllChannelsInUse = 116,
    rcDCIChannelNotFound = 117,
    rcSetupChannelFailed = 118,
    rcLowResClipNotFound = 119,
    rcNoFieldEditPermission = 120,
    rcScrollControlConfig = 121,
    rcStoryExportNotSupported = 122,
    rcAccessoryConnectFailed = 123,
    rcBackupWriteError = 124,
    rcRestoreReadError = 125,
    rcBackupConnectionLost = 126,
    rcAutomationProfileType = 128,
    rcDivirideServerActive = 129,
    rcChannelHostedByDiviride = 130,
    rcClientOutOfDate = 131,
    rcDivirideControlTaken = 132,
    rcDivirideOperatorMissing = 133,
    rcDivirideServerLost = 134,
    rcDivirideOperatorCancelled = 135,
    rcInvalidEventTriggered = 136,
    rcDCICannotConnect = 137,
    rcDivirideEventNotPrepared = 138,
    rcMediaObjectNotFound = 139,
    rcResumeInformationMissing = 140,
    rcDivirideEventNotFound = 141,
    rcNoSuitableDevice = 142,
    rcDevicesOffline = 143,
    rcNoActiveDevice = 144,
    rcTooManyActiveDevices = 145,
    rcDeviceNeedsConfiguration = 146,
    rcRemotePanelConfig = 150,
    rcQueueNotOpen = 151,
    rcTapeAlreadyInLibrary = 152,
    rcTapeCheckedOut = 153,
    rcTapeNotCheckedOut = 154,
    rcTapeLocked = 155,
    rcProxyConnectionLost = 156,
    rcProxyTransitedToBackup = 157,
    rcMirrorCreationQueued = 159,
    rcNoChannelsAvailable = 161,
    rcQueueIndexesCorrupt = 162,
    rcRestoreVersionIncompatible = 166,
    rcClosedCaptioningConfig = 167,
    rcMediaObjectInUse = 168,
    rcDeviceBusy = 169,
    rcTapeNotInHiddenBin = 170,
    rcBarcodeReadFailed = 171,
    rcCartBinEmpty = 172,
    rcCartBinDirect = 173,
    rcNoTape = 174,
    rcCartBinStatusUnknown = 175,
    rcNoEmptyDirectBins = 176,
    rcNoFreeHiddenBins = 177,
    rcStoryDeleteProtected = 178,
    rcQueueReindexing = 179,
    rcNoActiveClip = 180,
    rcScriptAlignment = 181,
    rcCOMObjectNotResponding = 183,
    rcDivirideQueueEmpty = 184,
    rcVaroviveServerLost = 185,
    rcDialupNoVideoClips = 187,
    rcClipNameInUse = 188,
    rcXMLConnectionFailed = 190,
    rcDorvError = 193,
    rcMessage = 194,
    rcNoExportPermission = 195,
    rcDCIDeviceFailed = 196,
    rcDBServerError = 197,
    rcNotOmbrilQueue = 198,
    rcBackupAlreadyRunning = 200,
    rcPlainMessage = 201,
    rcAssignmentNotSet = 202,
    rcStoryClipPlaying = 203,
    rcItemPlaying = 204,
    rcItemBeingPrompted = 205,
};

class KOLVANE_API resultCode {
public:
    resultCode() : m_code(rcSuccess) {}
    // The parameters up to the first null one; a line feed inside one becomes a blank.
    resultCode(resultCodeNumber code, const WCHAR* p1 = nullptr, const WCHAR* p2 = nullptr,
               const WCHAR* p3 = nullptr, const WCHAR* p4 = nullptr, const WCHAR* p5 = nullptr,
               const WCHAR* p6 = nullptr, const WCHAR* p7 = nullptr, const WCHAR* p8 = nullptr,
               const WCHAR* p9 = nullptr, const WCHAR* p10 = nullptr);
    resultCode(const resultCode&) = default;
    resultCode& operator=(const resultCode&) = default;

    // Codes 0 and 159.
    bool Success() const { return m_code == rcSuccess || m_code == rcMirrorCreationQueued; }
    bool Failed() const { return !Success(); }
    resultCodeNumber GetCode() const { return m_code; }
    StringW GetExtraData() const { return m_extraData; }
    // Codes 0, 9 and 17 are never shown.
    bool SilentMessage() const;

    static StringW ResID(UINT stringId);
    static StringW SysErr(DWORD systemError);
    static StringW GetLastError();

    // The text for the user, in the ANSI code page.
    CString GetMessageString() const;
    // The text as the older product line's displays take it: line feeds of string-table
    // texts as "%n", system errors as "%%<code>", parameters cut to their low bytes.
    CString GetEncodedMessageForDorv() const;

    // Show the result (nothing for a silent one; a bug check gets its own box); both
    // return Success. The sink may be null.
    bool MessageBoxA(CWnd* parent) const;
    bool MessageBoxA(CProgressSink* sink) const;

    // Throws a chained exception with GetMessageString when the result failed.
    void ThrowIfFailed() const;

    static resultCode MakeBugCheck(const char* function, const char* sourceFile, int line,
                                   const WCHAR* extra);
    static resultCode MakeBugCheck(const WCHAR* function, const char* sourceFile, int line,
                                   const WCHAR* extra);
    // The exception's message as the only parameter; the exception stays the caller's.
    static resultCode FromException(resultCodeNumber code, CException* e);
    // A result sent by a server: UTF-16 text of byteCount / 2 units, already joined.
    static resultCode MakeFromPacket(WORD code, DWORD byteCount, const void* data);

private:
    resultCodeNumber m_code;
    StringW m_extraData;
};
