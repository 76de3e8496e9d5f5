// The byte buffer's positions and errors, and the swap queue's order across threads.
#include "BaseLib/ByteBuffer.h"
#include "BaseLib/ThreadSafeSwapQueue.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace byte_buffer_test {

using namespace KVBaseLib;

std::vector<uint8_t> Bytes(const ByteBuffer& b) { return b.Storage(); }

TEST(ByteBuffer, WritesTable) {
    const uint8_t data[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    struct Step {
        const uint8_t* data;
        uint32_t length;
        uint32_t size;
    };
    const Step steps[] = {{data, 10, 10}, {data, 5, 15}, {nullptr, 4, 15}, {data, 0, 15}, {data + 10, 1, 16}};
    ByteBuffer b;
    EXPECT_EQ(b.Size(), 0u);
    EXPECT_GE(b.Storage().capacity(), 4096u);
    for (const Step& s : steps) {
        b.Write(s.data, s.length);
        EXPECT_EQ(b.Size(), s.size);
        EXPECT_EQ(b.GetWritePosition(), s.size);
    }
    EXPECT_EQ(Bytes(b)[12], 3);
    EXPECT_EQ(Bytes(b)[15], 11);
}

TEST(ByteBuffer, ReadsAndTheirError) {
    ByteBuffer b;
    const uint8_t three[3] = {7, 8, 9};
    b.Write(three, 3);
    uint8_t out[4] = {0, 0, 0, 0};
    EXPECT_THROW(b.Read(out, 4), BufferException);
    EXPECT_EQ(b.GetReadPosition(), 0u) << "a failed read moves nothing";
    b.Read(out, 0);
    EXPECT_EQ(b.GetReadPosition(), 0u);
    b.Read(out, 2);
    EXPECT_EQ(out[0], 7);
    EXPECT_EQ(out[1], 8);
    EXPECT_EQ(b.GetReadPosition(), 2u);
    EXPECT_THROW(b.Read(out, 2), BufferException);
    b.Read(out, 1);
    EXPECT_EQ(out[0], 9);

    ByteBuffer copy(b);
    EXPECT_EQ(copy.GetReadPosition(), 3u);
    EXPECT_EQ(copy.GetWritePosition(), 3u);
    EXPECT_EQ(Bytes(copy), Bytes(b));
}

TEST(ByteBuffer, CopyFromTable) {
    ByteBuffer source;
    const uint8_t five[5] = {1, 2, 3, 4, 5};
    source.Write(five, 5);
    uint8_t skip[1];
    source.Read(skip, 1);
    struct Case {
        int32_t start;
        uint32_t length;
        std::vector<uint8_t> appended;
        bool throws;
    };
    const std::vector<Case> cases = {
        {2, 3, {3, 4, 5}, false},  {0, 5, {1, 2, 3, 4, 5}, false}, {-1, 2, {2, 3}, false},
        {9, 4, {2, 3, 4, 5}, false}, {3, 3, {}, true},               {-1, 5, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "start " << c.start << " length " << c.length);
        ByteBuffer dest;
        const uint8_t head = 0xEE;
        dest.Write(&head, 1);
        if (c.throws) {
            EXPECT_THROW(dest.CopyFrom(source, c.start, c.length), BufferException);
            EXPECT_EQ(dest.Size(), 1u);
        } else {
            dest.CopyFrom(source, c.start, c.length);
            std::vector<uint8_t> expected{0xEE};
            expected.insert(expected.end(), c.appended.begin(), c.appended.end());
            EXPECT_EQ(Bytes(dest), expected);
        }
        EXPECT_EQ(source.GetReadPosition(), 1u) << "the source is unchanged";
    }
    // From itself.
    source.CopyFrom(source, 0, 5);
    EXPECT_EQ(Bytes(source), (std::vector<uint8_t>{1, 2, 3, 4, 5, 1, 2, 3, 4, 5}));
}

TEST(SwapQueue, EmptyThenOrderFromOneThreadAndAnother) {
    ThreadSafeSwapQueue<ByteBuffer*> q;
    ByteBuffer a, b, c;
    ByteBuffer* out = &c;
    EXPECT_EQ(q.Dequeue(out), -1);
    EXPECT_EQ(out, &c) << "left unchanged";
    EXPECT_TRUE(q.Empty());
    q.Enqueue(&a);
    q.Enqueue(&b);
    std::thread other([&] { q.Enqueue(&c); });
    other.join();
    EXPECT_FALSE(q.Empty());
    ByteBuffer* got[3] = {};
    for (auto& g : got) EXPECT_EQ(q.Dequeue(g), 0);
    EXPECT_EQ(got[0], &a);
    EXPECT_EQ(got[1], &b);
    EXPECT_EQ(got[2], &c);
    EXPECT_EQ(q.Dequeue(out), -1);
}

TEST(SwapQueue, ProducersAndAConsumerAtOnceKeepEveryProducersOrder) {
    constexpr int kProducers = 4, kEach = 2000;
    ThreadSafeSwapQueue<int> q;
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p)
        producers.emplace_back([&q, p] {
            for (int i = 0; i < kEach; ++i) q.Enqueue(p * kEach + i);
        });
    std::vector<int> last(kProducers, -1);
    int received = 0;
    while (received < kProducers * kEach) {
        int v;
        if (q.Dequeue(v) != 0) {
            std::this_thread::yield();
            continue;
        }
        int p = v / kEach;
        ASSERT_GT(v % kEach, last[p]);
        last[p] = v % kEach;
        ++received;
    }
    for (auto& t : producers) t.join();
    EXPECT_TRUE(q.Empty());
}

TEST(SwapQueue, DestroyingTheQueueLeavesTheBuffers) {
    auto* b = new ByteBuffer();
    const uint8_t one = 1;
    b->Write(&one, 1);
    {
        ThreadSafeSwapQueue<ByteBuffer*> q;
        q.Enqueue(b);
    }
    EXPECT_EQ(b->Size(), 1u);
    delete b;
}

}  // namespace byte_buffer_test
