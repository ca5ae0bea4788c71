#pragma once

// CFontReplaceSink: the host's choice of a replacement for each font face that is not
// installed. Owners of fonts validate them through a sink before use; the sink asks the
// host once per missing face (compared without regard to case) and replaces the face the
// same way everywhere for the rest of its life.
//
// The ValidateFont forms are static and take the sink first: a caller may hold no sink,
// and validation then runs with replacement not allowed.

#include <map>
#include <string>

#include "platform/CString.h"
#include "platform/Object.h"
#include "kolvane/Export.h"
#include "kolvane/ResultCode.h"

class CFontDescriptor;

class KOLVANE_API CFontReplaceSink : public CObject {
    DECLARE_DYNAMIC(CFontReplaceSink)
public:
    CFontReplaceSink(const CFontReplaceSink&) = delete;
    CFontReplaceSink& operator=(const CFontReplaceSink&) = delete;

    // Each face the Unicode manager does not know is replaced from the map, or by the
    // host's choice (then remembered); changed is set to 1 when a face was replaced and
    // never cleared. A missing face that may not be replaced gives code 19 naming it; a
    // choice the host refuses gives the host's result, with the faces before it replaced
    // and the rest not examined.
    static resultCode ValidateFont(CFontReplaceSink* sink, CFontDescriptor& font, int& changed,
                                   int allowReplace);
    static resultCode ValidateFont(CFontReplaceSink* sink, CFontDescriptor& font, int allowReplace);
    static resultCode ValidateFont(CFontReplaceSink* sink, CFontDescriptor& font);

protected:
    CFontReplaceSink();
    ~CFontReplaceSink() override;

    // On entry the missing face, on return the face to use; a result other than 0 and
    // 159 refuses the replacement.
    virtual resultCode GetReplacementFont(CString& face) = 0;

private:
    // Keyed by the missing face upper-cased as CString does it.
    std::map<std::string, CString> m_replacements;
};
