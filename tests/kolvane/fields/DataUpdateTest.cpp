/*
 * Checks that a CDataUpdate owns its optional payloads and that CDataUpdateQueue hands updates
 * over in order, posting a window message when it turns from empty to non-empty. FullUpdate and
 * ExpectFull work as a pair, one setting and the other reading back the same values, so both must
 * change together. Numbered marks an update with its producer and sequence so that order can be
 * checked. A receiver has to drain the queue on each message, because updates added while others
 * wait post nothing.
 */
#include "kolvane/DataUpdate.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "kolvane/support/RecordDoubles.h"
#include "kolvane/support/RecordStreams.h"

namespace {

// An update with every payload set.
CDataUpdate FullUpdate() {
    CDataUpdate update;
    update.m_kind = 7;
    update.m_numbers[3] = 4;
    update.m_pairs[2] = {5, 6};
    update.m_texts[4] = u"five";
    update.m_extraNumber = 8;
    update.m_extraText = u"extra";
    update.m_moreNumbers[1] = 9;
    // This array is gone once the function returns, so the checks in ExpectFull rely on the setter
    // having copied the bytes.
    const BYTE blob[] = {1, 2, 3};
    update.SetBlobArg1(blob, 3);
    // A length of zero still counts as a payload: the getter later returns true with an empty
    // array, unlike a payload never set.
    update.SetBlobArg2(blob, 0);
    sConfigObjectHeader header{};
    header.name[0] = u'N';
    header.revision = 12;
    update.SetConfigHeader(header);
    CShortMessage message;
    message.SetTarget(eSMTargetUser, u"jo");
    update.SetShortMessage(message);
    CArray<StringW, const WCHAR*> strings;
    strings.Add(u"a");
    strings.Add(u"b");
    update.SetStringWArray1(strings);
    CSessionID id;
    id.SetText(1, u"session");
    update.SetSessionId(id);
    return update;
}

// A failed ASSERT returns from this helper only; the calling test goes on.
void ExpectFull(const CDataUpdate& update) {
    EXPECT_EQ(update.m_kind, 7);
    EXPECT_EQ(update.m_numbers[3], 4);
    EXPECT_EQ(update.m_pairs[2].m_second, 6);
    EXPECT_EQ(Str(update.m_texts[4]), u"five");
    EXPECT_EQ(update.m_extraNumber, 8);
    EXPECT_EQ(Str(update.m_extraText), u"extra");
    EXPECT_EQ(update.m_moreNumbers[1], 9);
    CByteArray blob;
    ASSERT_TRUE(update.GetBlobArg1(blob));
    EXPECT_EQ(blob.GetSize(), 3);
    EXPECT_EQ(blob[2], 3);
    // blob still holds three bytes from the first getter, so a size of 0 shows that the getter
    // replaces the contents and does not append.
    ASSERT_TRUE(update.GetBlobArg2(blob));
    EXPECT_EQ(blob.GetSize(), 0);
    sConfigObjectHeader header;
    ASSERT_TRUE(update.GetConfigHeader(header));
    EXPECT_EQ(header.revision, 12u);
    CShortMessage message;
    ASSERT_TRUE(update.GetShortMessage(message));
    EXPECT_EQ(Str(message.GetTargetName()), u"jo");
    CArray<StringW, const WCHAR*> strings;
    ASSERT_TRUE(update.GetStringWArray1(strings));
    ASSERT_EQ(strings.GetSize(), 2);
    EXPECT_EQ(Str(strings[1]), u"b");
    CSessionID id;
    ASSERT_TRUE(update.GetSessionId(id));
    EXPECT_EQ(Str(id.GetText(1)), u"session");
}

// The consumer in the threaded test uses m_kind as an index, so producers are numbered from 0.
CDataUpdate Numbered(LONG producer, LONG sequence) {
    CDataUpdate update;
    update.m_kind = producer;
    update.m_numbers[0] = sequence;
    return update;
}

} // namespace

TEST(DataUpdate, NewUpdateHasNoPayloads) {
    CDataUpdate update;
    EXPECT_EQ(update.m_kind, -1);
    EXPECT_EQ(update.m_extraNumber, 0);
    CByteArray blob;
    // The outputs checked at the end get a recognisable value first, because a getter that returns
    // false must leave its argument as it was.
    blob.Add(1);
    sConfigObjectHeader header{};
    header.revision = 3;
    CShortMessage message;
    message.SetTarget(eSMTargetGroup, u"kept");
    CArray<StringW, const WCHAR*> strings;
    CSessionID id;
    id.SetNumber(1, 5);
    EXPECT_FALSE(update.GetBlobArg1(blob));
    EXPECT_FALSE(update.GetBlobArg2(blob));
    EXPECT_FALSE(update.GetConfigHeader(header));
    EXPECT_FALSE(update.GetShortMessage(message));
    EXPECT_FALSE(update.GetStringWArray1(strings));
    EXPECT_FALSE(update.GetSessionId(id));
    EXPECT_EQ(blob.GetSize(), 1);
    EXPECT_EQ(header.revision, 3u);
    EXPECT_EQ(Str(message.GetTargetName()), u"kept");
    EXPECT_EQ(id.GetNumber(1), 5);
}

TEST(DataUpdate, CopiesAreDeepAndSelfAssignmentKeepsEverything) {
    // Held by pointer so the source can be destroyed before its copies are checked; a payload
    // shared with it would then be dangling.
    auto first = std::make_unique<CDataUpdate>(FullUpdate());
    CDataUpdate copy(*first);
    CDataUpdate assigned;
    // Gives the target a payload of its own, so the assignment has to replace one and not just
    // fill an empty slot.
    assigned.SetBlobArg1("zz", 2);
    assigned = *first;
    first.reset();
    ExpectFull(copy);
    ExpectFull(assigned);

    // Going through a reference keeps compilers from warning about self-assignment. An operator
    // that freed its own payloads before copying would lose them here.
    CDataUpdate& alias = copy;
    copy = alias;
    ExpectFull(copy);

    // Assignment from an update without payloads drops the target's.
    assigned = CDataUpdate();
    CByteArray blob;
    EXPECT_FALSE(assigned.GetBlobArg1(blob));
    CShortMessage message;
    EXPECT_FALSE(assigned.GetShortMessage(message));
    EXPECT_EQ(assigned.m_kind, -1);
}

TEST(DataUpdateQueue, PostsOnlyWhenItTurnsNonEmpty) {
    RecordingWindow window;
    CDataUpdateQueue queue;
    queue.AddUpdate(Numbered(0, 1));
    EXPECT_TRUE(window.Take().empty()) << "no window set yet";
    queue.SetUpdateWindow(window.GetSafeHwnd());
    CDataUpdate taken;
    // Empties the queue of the update added before the window was set; with it still waiting, the
    // adds below would post nothing.
    while (queue.GetUpdate(taken)) {
    }

    for (LONG i = 0; i < 3; ++i)
        queue.AddUpdate(Numbered(0, i));
    std::vector<MSG> messages = window.Take();
    // Three adds, one message: only the first found the queue empty.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].hwnd, window.GetSafeHwnd());
    // Written as a number, so changing the value of kDataUpdateMessage fails here; the threaded
    // test uses the constant and would not notice.
    EXPECT_EQ(messages[0].message, 0x8101u);
    EXPECT_EQ(messages[0].wParam, 0u);
    EXPECT_EQ(messages[0].lParam, 0);

    CDataUpdate peeked;
    ASSERT_TRUE(queue.PeekUpdate(peeked));
    EXPECT_EQ(peeked.m_numbers[0], 0);
    // Overwriting the peeked copy and peeking again shows that the front update was neither
    // removed nor altered.
    peeked = Numbered(9, 9);
    ASSERT_TRUE(queue.PeekUpdate(peeked));
    EXPECT_EQ(peeked.m_numbers[0], 0);
    for (LONG i = 0; i < 3; ++i) {
        ASSERT_TRUE(queue.GetUpdate(taken));
        EXPECT_EQ(taken.m_numbers[0], i);
    }
    // Marks taken so that the check on m_kind can tell that failed calls left it alone.
    taken = Numbered(5, 5);
    EXPECT_FALSE(queue.GetUpdate(taken));
    EXPECT_FALSE(queue.PeekUpdate(taken));
    EXPECT_EQ(taken.m_kind, 5);

    queue.AddUpdate(Numbered(0, 3));
    // One and not two, since the earlier Take already removed the first message.
    EXPECT_EQ(window.Take().size(), 1u) << "empty again, so the next update posts";

    // A destroyed window is told nothing; the updates still wait.
    window.DestroyWindow();
    // Takes the last waiting update, so the next add finds an empty queue and reaches the case
    // that would post to the destroyed window.
    EXPECT_TRUE(queue.GetUpdate(taken));
    queue.AddUpdate(FullUpdate());
    ASSERT_TRUE(queue.GetUpdate(taken));
    ExpectFull(taken);
}

TEST(DataUpdateQueue, QueuedUpdatesAreCopiesAndTheQueueFreesThem) {
    auto queue = std::make_unique<CDataUpdateQueue>();
    {
        CDataUpdate update = FullUpdate();
        queue->AddUpdate(update);
        // Changes the original after queuing; the queued update must still carry the target name
        // that ExpectFull looks for.
        update.SetShortMessage(CShortMessage());
    }
    CDataUpdate taken;
    ASSERT_TRUE(queue->PeekUpdate(taken));
    ExpectFull(taken);
    // Peeking removed nothing, so two updates are waiting when the queue is destroyed and its
    // destructor has to release them.
    queue->AddUpdate(FullUpdate());
    queue.reset();
}

TEST(DataUpdateQueue, FourProducersEachArriveOnceInOrder) {
    constexpr LONG kProducers = 4;
    constexpr LONG kEach = 5000;
    RecordingWindow window;
    CDataUpdateQueue queue;
    queue.SetUpdateWindow(window.GetSafeHwnd());
    std::vector<std::thread> producers;
    for (LONG p = 0; p < kProducers; ++p) {
        // p is captured by value because the loop goes on changing it; queue is shared by
        // reference and so must outlive the threads.
        producers.emplace_back([&queue, p] {
            for (LONG i = 0; i < kEach; ++i) {
                CDataUpdate update = Numbered(p, i);
                update.m_texts[0] = u"text";
                update.SetBlobArg1(&i, sizeof i);
                queue.AddUpdate(update);
            }
        });
    }
    // Holds the sequence number expected next from each producer.
    std::vector<LONG> next(kProducers, 0);
    LONG received = 0;
    int messages = 0;
    while (received < kProducers * kEach) {
        MSG msg;
        // Only the thread that owns a window can fetch its messages, so the main thread is the
        // consumer. The call does not block; when nothing is there, it yields to the producers.
        if (!PeekMessageA(&msg, window.GetSafeHwnd(), 0, 0, PM_REMOVE)) {
            std::this_thread::yield();
            continue;
        }
        ASSERT_EQ(msg.message, kDataUpdateMessage);
        ++messages;
        CDataUpdate update;
        // Must run until the queue is empty. Stopping early would leave it non-empty, later adds
        // would post nothing, and the outer loop could wait forever.
        while (queue.GetUpdate(update)) {
            // Both limits are checked before m_kind is used as an index into next.
            ASSERT_GE(update.m_kind, 0);
            ASSERT_LT(update.m_kind, kProducers);
            // Compares and then advances, so producer 2 must deliver 0, 1, 2 and so on; a lost,
            // repeated or swapped update breaks the match. Updates of different producers may
            // interleave freely.
            ASSERT_EQ(update.m_numbers[0], next[static_cast<size_t>(update.m_kind)]++);
            ++received;
        }
    }
    for (std::thread& t : producers)
        t.join();
    CDataUpdate extra;
    EXPECT_FALSE(queue.GetUpdate(extra));
    // A message may find the queue already drained, never the other way round.
    for (const MSG& m : window.Take())
        EXPECT_EQ(m.message, kDataUpdateMessage);
    // The exact number depends on thread timing, from a single message if the queue never runs
    // empty midway to many if the consumer keeps up.
    EXPECT_GE(messages, 1);
}
