/*
 * Turns a SCSI address into text, either labelled for reading or as four dotted numbers, and
 * parses the dotted form back.
 */
#include "tavrel/ScsiAddress.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

CString CScsiAddress::MakeAddressString() const {
    char text[96];
    std::snprintf(text, sizeof text, "Adaptor=%d, bus=%d, id=%d, lun=%d", m_adaptor, m_bus,
                  m_target, m_lun);
    return CString(text);
}

CString CScsiAddress::MakeRawString() const {
    char text[64];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", m_adaptor, m_bus, m_target, m_lun);
    return CString(text);
}

BOOL CScsiAddress::DecodeRawString(const char* text) {
    if (!text)
        return FALSE;
    int parts[4] = {};
    const char* at = text;
    for (int i = 0; i < 4; ++i) {
        // strtol would also accept leading spaces and a sign, so a digit is required here;
        // "1.-2.0.0" fails.
        if (*at < '0' || *at > '9')
            return FALSE;
        char* end = nullptr;
        // strtol reports overflow only through errno and does not clear an earlier error.
        errno = 0;
        long value = std::strtol(at, &end, 10);
        if (errno != 0 || value > INT_MAX)
            return FALSE;
        parts[i] = static_cast<int>(value);
        if (i < 3 && *end != '.')
            return FALSE;
        if (i == 3 && *end != 0)
            return FALSE;
        at = end + 1;
    }
    m_adaptor = parts[0];
    m_bus = parts[1];
    m_target = parts[2];
    m_lun = parts[3];
    return TRUE;
}
