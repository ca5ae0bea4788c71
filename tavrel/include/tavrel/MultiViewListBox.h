#pragma once

// CMultiViewListBox: a window showing items known by an integer id in one of three views:
// an image grid (an image with a caption in each cell), details (rows of text columns
// under a header whose columns are resized by dragging and clicked to sort) and a list
// (captions in newspaper columns). Texts and images come from a derived class and are
// cached per item until the item is marked modified. The selected items can be dragged
// with either mouse button; the derived class chooses the drag image and cursors and
// hears where they were dropped.
//
// CMVLBHeader is its header control (child 4098) and CMVLBList its owner-drawn list box
// (child 4097), which draws the items and runs the drag.

#include <memory>
#include <vector>

#include "platform/CString.h"
#include "platform/Collections.h"
#include "platform/ListBox.h"
#include "platform/ListView.h"
#include "tavrel/Dib.h"
#include "tavrel/Export.h"
#include "tavrel/StringW.h"
#include "tavrel/UniRender.h"

class CImageList;

enum eMVLBMode : int {
    MVLB_MODE_IMAGEGRID = 0,
    MVLB_MODE_DETAILS = 1,
    MVLB_MODE_LIST = 2,
};

// Other values draw as left.
enum eMVLBAlign : int {
    MVLB_ALIGN_LEFT = 0,
    MVLB_ALIGN_CENTRE = 1,
    MVLB_ALIGN_RIGHT = 2,
};

class CMultiViewListBox;

class TAVREL_API CMVLBHeader : public CHeaderCtrl {
    DECLARE_DYNAMIC(CMVLBHeader)
    DECLARE_MESSAGE_MAP()
public:
    CMultiViewListBox* m_owner = nullptr;

protected:
    afx_msg void OnSetFocus(CWnd* old);
};

class TAVREL_API CMVLBList : public CListBox {
    DECLARE_DYNAMIC(CMVLBList)
    DECLARE_MESSAGE_MAP()
public:
    enum { TextSlots = 32 };

    // The item data of each entry, made when the item is added.
    struct ItemRecord {
        int id = 0;
        std::unique_ptr<StringW> texts[TextSlots]; // by text number
        std::unique_ptr<CDib> image;
    };

    CMVLBList();
    ~CMVLBList() override;

    void MakeRenderers();
    int GetLargestLineHeight() const { return m_lineHeight; }
    // The item's text with that number, fetched from the owner when not cached. Numbers
    // outside the cache's slots are fetched every time.
    StringW GetText(ItemRecord& record, int textNumber);
    void CancelDrag();

    void DrawItem(LPDRAWITEMSTRUCT drawItem) override;
    void MeasureItem(LPMEASUREITEMSTRUCT measureItem) override;
    int CompareItem(LPCOMPAREITEMSTRUCT compareItem) override;
    void DeleteItem(LPDELETEITEMSTRUCT deleteItem) override;

    CMultiViewListBox* m_owner = nullptr;
    CUniRender m_renderers[8]; // plain, bold, underlined, italic, bold underlined, ...
    int m_lineHeight = 0;
    int m_dragState = 0; // 0 none, 1 left, 2 right
    std::unique_ptr<CImageList> m_dragImages;
    std::unique_ptr<CRect> m_dragStart;
    int m_pendingButton = 0;

protected:
    void ButtonDown(int button, UINT flags, CPoint point);
    void ButtonUp(int button, UINT flags, CPoint point);
    CPoint DragImagePoint(CPoint client) const;
    void CollectSelection(CArray<int, int>& ids);

    afx_msg void OnSelChange();
    afx_msg void OnDblClk();
    afx_msg void OnListSetFocus();
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnRButtonDown(UINT flags, CPoint point);
    afx_msg void OnRButtonUp(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg LRESULT OnCaptureChanged(WPARAM wParam, LPARAM lParam);
    afx_msg void OnDestroy();
};

class TAVREL_API CMultiViewListBox : public CWnd {
    DECLARE_DYNAMIC(CMultiViewListBox)
    DECLARE_MESSAGE_MAP()
public:
    CMultiViewListBox();
    ~CMultiViewListBox() override;

    // Style bit 0x0001 asks for sorted items, 0x0002 for multiple selection.
    BOOL Create(CWnd* parent, UINT id, DWORD style, const RECT& rect, eMVLBMode mode);

    eMVLBMode GetViewMode() const { return m_viewMode; }
    void SetViewMode(eMVLBMode mode);
    void SetGridSize(CSize imageSize, CSize cellSize);
    void SetListModeWidth(int width);
    void SetDetailsModeHorizontalExtent(int width);
    void AppendColumn(eMVLBAlign align, int textNumber, int width, const char* title);
    void SetColumnWidth(int column, int width);
    int GetColumnWidth(int column) const;
    int GetTotalColumnWidth() const;

    void AppendItem(int id);
    void DeleteItem(int id);
    void ItemModified(int id);
    void ResetContent();
    BOOL ItemExists(int id);
    int GetItemNumber(int index);
    int GetCount();
    void GetItemRect(int index, CRect& rect);
    void SetNewSelect(int index);
    int GetSelItemID();
    int GetSelCount();
    BOOL GetSelItemIDList(CArray<int, int>& ids);
    void GetItemIDList(CArray<int, int>& ids);
    void SetSortColumn(int column);
    void EnableDragging(BOOL enable) { m_draggingEnabled = enable; }
    BOOL DraggingEnabled() const { return m_draggingEnabled; }

    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    // For the list: the details, the grid and the sort order.
    struct Column {
        eMVLBAlign align;
        int textNumber;
        int width;
    };
    const std::vector<Column>& Columns() const { return m_columns; }
    CSize GridCellSize() const { return m_gridCellSize; }
    CSize GridImageSize() const { return m_gridImageSize; }
    int SortColumn() const { return m_sortColumn; }
    BOOL SortAscending() const { return m_sortAscending; }
    BOOL IsMultipleSelection() const { return m_multipleSelection; }

    virtual StringW GetItemText(int id, int textNumber) = 0;
    virtual BOOL GetItemImage(CDib& image, int id) = 0;
    virtual void OnSelChange() = 0;
    virtual void OnItemDblClk(int id) = 0;
    virtual void OnListSetFocus() = 0;
    virtual void OnColumnWidthChanged(int column, int width) = 0;
    virtual DWORD GetDragEffect(int x, int y) = 0;
    virtual BOOL OnBeginDrag(const CArray<int, int>& ids) = 0;
    virtual void OnDragCancelled() = 0;
    virtual void OnDrop(int x, int y, const CArray<int, int>& ids, BOOL rightButton) = 0;
    virtual void CreateDragImage(CImageList& images) = 0;

protected:
    // Kept in its slot, never called by the window.
    virtual void ReservedOwnerOperation() {}

    int FindLast(int id);
    void RebuildList(BOOL multiColumn);
    void RefillList();
    void ReloadList(bool recreate, BOOL multiColumn);
    DWORD ListStyle(BOOL multiColumn) const;
    void FillClient();

    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnSetFocus(CWnd* old);
    afx_msg void OnSize(UINT type, int cx, int cy);

    CMVLBHeader m_header;
    CMVLBList m_list;
    eMVLBMode m_viewMode = MVLB_MODE_DETAILS;
    BOOL m_multipleSelection = FALSE;
    BOOL m_sorted = FALSE;
    BOOL m_draggingEnabled = FALSE;
    int m_sortColumn = -1;
    BOOL m_sortAscending = TRUE;
    CSize m_gridCellSize{100, 100};
    CSize m_gridImageSize{80, 80};
    int m_listColumnWidth = 100;
    int m_detailsExtent = 0;
    std::vector<Column> m_columns;
};
