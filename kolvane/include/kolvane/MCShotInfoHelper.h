#pragma once

// CMCShotInfoHelper: the camera shots of a multi-column script, collected for camera
// cards: per shot its number, item id, the cameras taking part with their positions and
// the description lines per camera. The document adds one shot per shot line and the
// text sections add the rest; hosts then ask, per camera, for the next shot it takes
// part in, its position there and the lines its card shows. "*" stands for every
// camera. Names are compared exactly; a lookup searches from the last shot to the first,
// so a duplicate finds the later one.

#include "platform/Collections.h"
#include "platform/Object.h"
#include "kolvane/DirectionState.h"
#include "kolvane/Export.h"
#include "kolvane/MCEntry.h"
#include "tavrel/StringW.h"

class CMCScriptDraw;

// The description lines of one camera in one shot, each with the direction state at
// its start.
class CMCShotDescription {
public:
    StringW m_camera;
    CArray<CMCEntry, const CMCEntry&> m_lines;
    CArray<__mc_direction_state, const __mc_direction_state&> m_directions;
};

class CMCShotRecord {
public:
    StringW m_name;
    int m_itemId = -1;
    CArray<StringW, const WCHAR*> m_cameras;
    CArray<StringW, const WCHAR*> m_positions;
    CArray<CMCShotDescription, const CMCShotDescription&> m_descriptions;

    // The description of a camera; null when there is none.
    const CMCShotDescription* FindDescription(const WCHAR* camera) const;
    CMCShotDescription* FindDescription(const WCHAR* camera);
    // The index of a camera in the camera list; -1 when it is not listed.
    int FindCamera(const WCHAR* camera) const;
    // Lists the camera or "*", or has a description for it.
    bool InvolvesCamera(const WCHAR* camera) const;
};

class KOLVANE_API CMCShotInfoHelper : public CObject {
    DECLARE_DYNAMIC(CMCShotInfoHelper)
public:
    CMCShotInfoHelper();
    ~CMCShotInfoHelper() override;
    CMCShotInfoHelper(const CMCShotInfoHelper&) = delete;
    CMCShotInfoHelper& operator=(const CMCShotInfoHelper&) = delete;

    void Empty();
    BOOL IsEmpty() const { return m_shots.IsEmpty(); }
    int GetCount() const { return static_cast<int>(m_shots.GetSize()); }

    // Description lines are measured with the renderer while one is attached.
    void AttachRenderer(CMCScriptDraw* renderer) { m_renderer = renderer; }
    void DetachRenderer() { m_renderer = nullptr; }
    int GetMaxDescriptionWidth() const { return m_maxDescriptionWidth; }

    // 0 when a shot of the name exists; else appends it and answers 1.
    int AddShot(const WCHAR* name, int itemId);
    // Appends the comma-separated cameras and positions; 0 when the shot does not exist.
    int AddCamerasToShot(const WCHAR* shot, const WCHAR* cameras, const WCHAR* positions);
    // Appends a copy of the line and its direction state to the camera's description
    // (made at the end when missing); 0 when the shot does not exist.
    int AddDescriptionToShot(const WCHAR* shot, const WCHAR* camera, CMCEntry* line,
                             __mc_direction_state& dir);

    // Replaces out by the shot names in order.
    void GetShotList(CArray<StringW, const WCHAR*>& out) const;
    // -1 when there is no such shot.
    int GetItemIDForShot(const WCHAR* shot) const;
    int InformationExistsForCameras(const CArray<StringW, const WCHAR*>& cameras) const;
    // Whether the shot or any later one involves the camera; 0 when the shot does not
    // exist.
    int InformationExistsForSpecificCamera(const WCHAR* shot, const WCHAR* camera) const;
    // The first shot from the given one on that involves the camera; out is left alone
    // when there is none.
    void GetNextShotNoForCamera(const WCHAR* shot, const WCHAR* camera, StringW& out) const;
    // The position at the camera's index (or that of "*"); empty when there is none.
    StringW GetPositionForCamera(const WCHAR* shot, const WCHAR* camera) const;
    void GetNextPositionForCamera(const WCHAR* shot, const WCHAR* camera, StringW& out) const;
    // The lines a camera's card shows for a shot: the camera's own description when the
    // shot does not list it (or "*"), else the "*" description followed by the camera's,
    // and then at least one line.
    int GetNumberOfDescriptionLines(const WCHAR* shot, const WCHAR* camera) const;
    // Null when there is no such line; the answer stays valid until the collector changes.
    CMCEntry* GetDescriptionEntry(const WCHAR* shot, const WCHAR* camera, int index,
                                  __mc_direction_state& dir);

private:
    int FindShot(const WCHAR* name) const;

    CArray<CMCShotRecord, const CMCShotRecord&> m_shots;
    CMCScriptDraw* m_renderer;
    int m_maxDescriptionWidth;
};
