/*
 * Collects the shots of a script with their cameras, positions and description lines, and answers
 * per-camera questions about them. A shot has to be added first; cameras and descriptions are then
 * attached to it by name, and adding to an unknown name returns 0. The queries look the shot up by
 * name too, and several of them walk on from it in the order the shots were added. Entries filed
 * under the camera "*" count for all cameras of their shot.
 */
#include "kolvane/MCShotInfoHelper.h"

#include <algorithm>

#include "kolvane/MCScriptDraw.h"
#include "tavrel/TextConversions.h"

IMPLEMENT_DYNAMIC(CMCShotInfoHelper, CObject)

namespace {

// Stored in a shot's camera or description list, this stands for all cameras; it is compared as
// plain text, not as a pattern.
const WCHAR kEveryCamera[] = u"*";

// A null name compares as the empty string, so lookups accept null without checks of their own.
bool Same(const StringW& a, const WCHAR* b) {
    return a.Compare(b != nullptr ? b : u"") == 0;
}

} // namespace

// ---- Records.

const CMCShotDescription* CMCShotRecord::FindDescription(const WCHAR* camera) const {
    // Searches from the end, so of several descriptions for one camera the last added would be
    // found.
    for (INT_PTR i = m_descriptions.GetSize() - 1; i >= 0; --i)
        if (Same(m_descriptions[i].m_camera, camera))
            return &m_descriptions[i];
    return nullptr;
}

CMCShotDescription* CMCShotRecord::FindDescription(const WCHAR* camera) {
    return const_cast<CMCShotDescription*>(
        static_cast<const CMCShotRecord*>(this)->FindDescription(camera));
}

// The index returned also selects the camera's entry in m_positions, so the order of m_cameras
// must not be changed on its own.
int CMCShotRecord::FindCamera(const WCHAR* camera) const {
    for (INT_PTR i = m_cameras.GetSize() - 1; i >= 0; --i)
        if (Same(m_cameras[i], camera))
            return static_cast<int>(i);
    return -1;
}

// A description alone is enough: a camera described in the shot but missing from its camera list
// still counts as involved.
bool CMCShotRecord::InvolvesCamera(const WCHAR* camera) const {
    return FindCamera(kEveryCamera) >= 0 || FindCamera(camera) >= 0 ||
           FindDescription(camera) != nullptr;
}

// ---- The collector.

CMCShotInfoHelper::CMCShotInfoHelper() : m_renderer(nullptr), m_maxDescriptionWidth(0) {}

CMCShotInfoHelper::~CMCShotInfoHelper() = default;

void CMCShotInfoHelper::Empty() {
    m_shots.RemoveAll();
}

int CMCShotInfoHelper::FindShot(const WCHAR* name) const {
    for (INT_PTR i = m_shots.GetSize() - 1; i >= 0; --i)
        if (Same(m_shots[i].m_name, name))
            return static_cast<int>(i);
    return -1;
}

// Names are unique: a second shot of the same name is refused with 0 and the first keeps its item
// ID.
int CMCShotInfoHelper::AddShot(const WCHAR* name, int itemId) {
    if (FindShot(name) >= 0)
        return 0;
    CMCShotRecord record;
    record.m_name = name != nullptr ? name : u"";
    record.m_itemId = itemId;
    m_shots.Add(record);
    return 1;
}

// Cameras and positions are paired by index: cameras "1,2" with positions "A,B" put camera 2 at B.
// A shorter position list is allowed; GetPositionForCamera then returns an empty string for the
// cameras left over.
int CMCShotInfoHelper::AddCamerasToShot(const WCHAR* shot, const WCHAR* cameras,
                                        const WCHAR* positions) {
    const int index = FindShot(shot);
    if (index < 0)
        return 0;
    CMCShotRecord& record = m_shots[index];
    CArray<StringW, const WCHAR*> parts;
    ConvertDelimitedStringToArray(cameras != nullptr ? cameras : u"", parts, u',');
    for (const StringW& part : parts)
        record.m_cameras.Add(part);
    parts.RemoveAll();
    ConvertDelimitedStringToArray(positions != nullptr ? positions : u"", parts, u',');
    for (const StringW& part : parts)
        record.m_positions.Add(part);
    return 1;
}

int CMCShotInfoHelper::AddDescriptionToShot(const WCHAR* shot, const WCHAR* camera, CMCEntry* line,
                                            __mc_direction_state& dir) {
    const int index = FindShot(shot);
    if (index < 0 || line == nullptr)
        return 0;
    if (m_renderer != nullptr) {
        // Measuring works on a copy of the direction state, so the caller's state, which is stored
        // with the line below, is not advanced by it.
        __mc_direction_state measured = dir;
        const CSize size =
            m_renderer->Print_CalcCameraCardDataStringSize(line->GetArray(), measured, 0);
        m_maxDescriptionWidth = std::max(m_maxDescriptionWidth, static_cast<int>(size.cx));
    }
    CMCShotRecord& record = m_shots[index];
    CMCShotDescription* description = record.FindDescription(camera);
    if (description == nullptr) {
        CMCShotDescription fresh;
        fresh.m_camera = camera != nullptr ? camera : u"";
        // Points into the array at the index Add returned, not at the local object. The pointer
        // holds only until the next description is added to this shot.
        description = &record.m_descriptions[record.m_descriptions.Add(fresh)];
    }
    description->m_lines.Add(*line);
    // Runs parallel to m_lines: GetDescriptionEntry reads both with one index, so the two must
    // grow together.
    description->m_directions.Add(dir);
    return 1;
}

void CMCShotInfoHelper::GetShotList(CArray<StringW, const WCHAR*>& out) const {
    out.RemoveAll();
    for (const CMCShotRecord& record : m_shots)
        out.Add(record.m_name);
}

int CMCShotInfoHelper::GetItemIDForShot(const WCHAR* shot) const {
    const int index = FindShot(shot);
    return index < 0 ? -1 : m_shots[index].m_itemId;
}

int CMCShotInfoHelper::InformationExistsForCameras(
    const CArray<StringW, const WCHAR*>& cameras) const {
    for (const CMCShotRecord& record : m_shots) {
        if (record.FindCamera(kEveryCamera) >= 0)
            return 1;
        for (const StringW& camera : cameras)
            if (record.FindCamera(camera) >= 0 || record.FindDescription(camera) != nullptr)
                return 1;
    }
    return 0;
}

// Asks whether the camera is involved in this shot or a later one, not in this shot alone.
int CMCShotInfoHelper::InformationExistsForSpecificCamera(const WCHAR* shot,
                                                          const WCHAR* camera) const {
    const int index = FindShot(shot);
    if (index < 0)
        return 0;
    for (INT_PTR i = index; i < m_shots.GetSize(); ++i)
        if (m_shots[i].InvolvesCamera(camera))
            return 1;
    return 0;
}

// The search starts at the given shot itself, so that shot is the answer when it involves the
// camera. If none does, out is left unchanged.
void CMCShotInfoHelper::GetNextShotNoForCamera(const WCHAR* shot, const WCHAR* camera,
                                               StringW& out) const {
    const int index = FindShot(shot);
    if (index < 0)
        return;
    for (INT_PTR i = index; i < m_shots.GetSize(); ++i) {
        if (m_shots[i].InvolvesCamera(camera)) {
            out = m_shots[i].m_name;
            return;
        }
    }
}

StringW CMCShotInfoHelper::GetPositionForCamera(const WCHAR* shot, const WCHAR* camera) const {
    const int index = FindShot(shot);
    if (index < 0)
        return StringW();
    const CMCShotRecord& record = m_shots[index];
    // The camera's own entry goes before the one for "*", so a position given for it specifically
    // wins.
    int at = record.FindCamera(camera);
    if (at < 0)
        at = record.FindCamera(kEveryCamera);
    if (at < 0 || at >= record.m_positions.GetSize())
        return StringW();
    return record.m_positions[at];
}

void CMCShotInfoHelper::GetNextPositionForCamera(const WCHAR* shot, const WCHAR* camera,
                                                 StringW& out) const {
    StringW next;
    GetNextShotNoForCamera(shot, camera, next);
    if (!next.IsEmpty())
        out = GetPositionForCamera(next, camera);
}

// Lines under "*" count only if the shot lists the camera or "*". A listed camera without any
// description still gets 1, which reserves a blank line; GetDescriptionEntry returns null for it.
int CMCShotInfoHelper::GetNumberOfDescriptionLines(const WCHAR* shot, const WCHAR* camera) const {
    const int index = FindShot(shot);
    if (index < 0)
        return 0;
    const CMCShotRecord& record = m_shots[index];
    const CMCShotDescription* own = record.FindDescription(camera);
    const int ownCount = own != nullptr ? static_cast<int>(own->m_lines.GetSize()) : 0;
    if (record.FindCamera(camera) < 0 && record.FindCamera(kEveryCamera) < 0)
        return ownCount;
    const CMCShotDescription* every = record.FindDescription(kEveryCamera);
    const int sum = ownCount + (every != nullptr ? static_cast<int>(every->m_lines.GetSize()) : 0);
    return sum == 0 ? 1 : sum;
}

// Lines for "*" come first, then the camera's own. With two "*" lines and one own line, indexes 0
// and 1 give the "*" lines and index 2 becomes 0 in the own list. The pointer goes into the stored
// array, and dir is set only when a line is returned.
CMCEntry* CMCShotInfoHelper::GetDescriptionEntry(const WCHAR* shot, const WCHAR* camera, int index,
                                                 __mc_direction_state& dir) {
    const int at = FindShot(shot);
    if (at < 0 || index < 0)
        return nullptr;
    CMCShotRecord& record = m_shots[at];
    CMCShotDescription* own = record.FindDescription(camera);
    if (record.FindCamera(camera) >= 0 || record.FindCamera(kEveryCamera) >= 0) {
        if (CMCShotDescription* every = record.FindDescription(kEveryCamera)) {
            if (index < every->m_lines.GetSize()) {
                dir = every->m_directions[index];
                return &every->m_lines[index];
            }
            index -= static_cast<int>(every->m_lines.GetSize());
        }
    }
    if (own == nullptr || index >= own->m_lines.GetSize())
        return nullptr;
    dir = own->m_directions[index];
    return &own->m_lines[index];
}
