/*
 * Checks the sort order, the getters and the queue test of a browser's item list, and which back
 * end object is the registered one. A small subclass fills the list by hand, so no location has to
 * be opened. The queue test asks the registered back end. Back ends register on construction and
 * leave on destruction, so the scopes inside the tests decide what is registered at a given
 * moment.
 */
#include "kolvane/BrowserInterface.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kolvane/support/RecordDoubles.h"
#include "kolvane/support/RecordStreams.h"

namespace {

// A list the test fills directly.
class TestBrowser : public CBrowserInterface {
public:
    void Put(int icon, const char* name, const char16_t* path = u"") {
        // The number of items so far becomes Data1 of the id, so the second item put in carries
        // Data1 = 1.
        m_items.emplace_back(GUID{static_cast<DWORD>(m_items.size()), 0, 0, {}}, path, icon, name,
                             "comment");
    }
    void SortNow() { Sort(); }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (int i = 0; i < GetItemCount(); ++i)
            names.emplace_back(GetItemName(i));
        return names;
    }
    BOOL Open(const CLocDescriptor&) override { return FALSE; }
    BOOL Refresh() override { return FALSE; }
    BOOL GetCurrentLocation(CLocDescriptor&) override { return FALSE; }
    BOOL CanGoUp() override { return FALSE; }
    BOOL GoUp() override { return FALSE; }
    BOOL OpenItem(int) override { return FALSE; }
    CString GetLocationName() override { return CString(); }
    void Close() override {}
};

using Names = std::vector<std::string>;

} // namespace

TEST(BrowserInterface, SortOrder) {
    struct Case {
        std::vector<std::pair<int, const char*>> items;
        Names sorted;
    };
    // Icon rank goes before name and does not follow the icon number: the first case gives 3, 1,
    // 0, then 7. Icons 4 and 9 share a rank, so there the name decides. In the third case "z" with
    // icon 15 comes ahead of "w" with icon 14, and icons 16 and -1 go last.
    const Case cases[] = {
        {{{7, "seven"}, {3, "three"}, {0, "zero"}, {1, "one"}}, {"three", "one", "zero", "seven"}},
        {{{4, "b"}, {9, "A"}}, {"A", "b"}},
        {{{16, "a"}, {-1, "b"}, {15, "z"}, {13, "y"}, {2, "x"}, {14, "w"}},
         {"y", "z", "w", "x", "a", "b"}},
        {{{200, "only"}}, {"only"}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        TestBrowser browser;
        for (const auto& item : c.items)
            browser.Put(item.first, item.second);
        browser.SortNow();
        EXPECT_EQ(browser.Names(), c.sorted);
    }
}

TEST(BrowserInterface, GettersAndQueues) {
    TestBrowser browser;
    browser.Put(2, "Rundown", u"Queues\\Rundown");
    browser.Put(1, "Folder", u"Folders\\A");
    EXPECT_EQ(browser.GetItemCount(), 2);
    EXPECT_EQ(Str(browser.GetItemPath(0)), u"Queues\\Rundown");
    EXPECT_EQ(browser.GetItemDescriptor(1).GetLocationID().Data1, 1u);
    EXPECT_EQ(std::string(browser.GetItemComment(1)), "comment");
    EXPECT_EQ(browser.GetItemIcon(1), 1);

    EXPECT_EQ(browser.IsItemQueue(0), 0) << "no back end";
    {
        TestBrowserBackEnd backEnd;
        EXPECT_NE(browser.IsItemQueue(0), 0);
        EXPECT_EQ(browser.IsItemQueue(1), 0);
        // Two calls made two queries, so the answer is not remembered between calls.
        EXPECT_EQ(backEnd.m_typeQueries, 2);
    }
    EXPECT_EQ(browser.IsItemQueue(0), 0) << "its back end is gone";

    CBrowserInterface::__entry entry(CLocDescriptor(GUID{}, u"p"), 5, "n", "c");
    CBrowserInterface::__entry copy(entry);
    CBrowserInterface::__entry assigned;
    assigned = copy;
    EXPECT_EQ(Str(assigned.m_descriptor.GetPath()), u"p");
    EXPECT_EQ(assigned.m_icon, 5);
    EXPECT_EQ(std::string(assigned.m_comment), "c");
}

TEST(BrowserApi, TheLastBackEndConstructedIsRegistered) {
    EXPECT_EQ(CBrowserApi::GetObjectA(), nullptr);
    auto first = std::make_unique<TestBrowserBackEnd>();
    EXPECT_EQ(CBrowserApi::GetObjectA(), first.get());
    {
        TestBrowserBackEnd second;
        EXPECT_EQ(CBrowserApi::GetObjectA(), &second);
        // Destroying one that is no longer registered changes nothing.
        first.reset();
        EXPECT_EQ(CBrowserApi::GetObjectA(), &second);
    }
    // The registered back end empties the slot when it is destroyed.
    EXPECT_EQ(CBrowserApi::GetObjectA(), nullptr);
}
