// Sorted sets, checked against the search of one sorted array, written here as it is specified.
#include <cmath>
#include <random>
#include <vector>

#include "garbymgr/garby.h"
#include "host/host.h"

namespace {

using SortedSets = dvxtest::HostTest;

// Three-way order with the stored record first, the argument order dichoInsert uses. Comparing
// instead of subtracting avoids overflow for values far apart.
int32_t compareInts(const void* stored, const void* candidate) {
    const int32_t a = *static_cast<const int32_t*>(stored), b = *static_cast<const int32_t*>(candidate);
    return a < b ? -1 : a > b ? 1 : 0;
}

TEST_F(SortedSets, RecordsAreNumberedByFirstInsertion) {
    DICHO* set = dichoNew(sizeof(int32_t), 2, compareInts);
    std::vector<int32_t> numbers;
    for (int32_t value : {5, 3, 5, 1, 0, 3, 9}) numbers.push_back(dichoInsert(set, &value));
    // 5, 3, 1, 0 and 9 receive 0 to 4 as they first appear; the second 5 and the second 3 return
    // the numbers 0 and 1 they already have.
    EXPECT_EQ(numbers, (std::vector<int32_t>{0, 1, 0, 2, 3, 1, 4}));
    int32_t count = -1;
    auto* records = static_cast<int32_t*>(dichoClose(set, &count));
    ASSERT_EQ(count, 5);
    // Closing gives the records in number order, not sorted order, so a number from dichoInsert is
    // an index into this array. The caller frees it.
    EXPECT_EQ(std::vector<int32_t>(records, records + count), (std::vector<int32_t>{5, 3, 1, 0, 9}));
    Free(records);

    set = dichoNew(sizeof(int32_t), 10, compareInts);
    count = -1;
    EXPECT_EQ(dichoClose(set, &count), nullptr);
    EXPECT_EQ(count, 0);
}

// A tolerant order, like the order of points: values closer than the tolerance are equal, so the order is not
// transitive and which records the search compares decides the answer.
struct Sample {
    float value;
    // Identifies the record, since two samples with close values compare as equal.
    int32_t tag;
};
// Where the comparison logs the stored records it is asked about; null switches the log off. It is
// global because the comparison has no argument for user data.
std::vector<int32_t>* gProbes = nullptr;
int32_t compareTolerant(const void* stored, const void* candidate) {
    const float a = static_cast<const Sample*>(stored)->value, b = static_cast<const Sample*>(candidate)->value;
    if (gProbes != nullptr) gProbes->push_back(static_cast<const Sample*>(stored)->tag);
    // For example 1.0 equals 1.4 and 1.4 equals 1.8, yet 1.0 orders before 1.8.
    if (std::fabs(a - b) < 0.5f) return 0;
    return a < b ? -1 : 1;
}

// The specified search over one sorted array of {record, number}.
struct ModelSet {
    // Kept in search order. The second member is the insertion number, which stays with the record
    // when later insertions shift it.
    std::vector<std::pair<Sample, int32_t>> items;

    int32_t insert(const Sample& record) {
        const auto compareAt = [&](int32_t i) { return compareTolerant(&items[i].first, &record); };
        const auto add = [&](int32_t at) {
            // Taken before the insertion, so the first record gets 0.
            const int32_t number = static_cast<int32_t>(items.size());
            items.insert(items.begin() + at, {record, number});
            return number;
        };
        if (items.empty()) return add(0);
        int32_t lo = 0, hi = static_cast<int32_t>(items.size()) - 1;
        int32_t atLo = compareAt(lo), atHi = compareAt(hi);
        for (;;) {
            const int32_t mid = (lo + hi) / 2;
            // The middle is compared before the ends are judged, even when an end already settles
            // the answer. These probes are part of what is checked: a set with one record sees it
            // compared three times.
            const int32_t atMid = compareAt(mid);
            if (atLo == 0) return items[lo].second;
            if (atHi == 0) return items[hi].second;
            if (atHi < 0) return add(hi + 1);
            if (atLo > 0) return add(lo);
            // lo and hi are neighbours here and the record lies strictly between them. Otherwise
            // mid is strictly inside the range, so each pass narrows it and the loop ends.
            // Inserting 4 into {1, 3, 5, 9} moves lo to 3, then hi to 5, and adds at index 2.
            if (mid == lo) return add(hi);
            if (atMid == 0) return items[mid].second;
            if (atMid < 0) {
                lo = mid;
                // Repeats the comparison just made for mid instead of reusing atMid, because the
                // repeated probe belongs to the expected sequence.
                atLo = compareAt(lo);
            } else {
                hi = mid;
                atHi = compareAt(hi);
            }
        }
    }
};

TEST_F(SortedSets, NumbersAndProbesMatchTheSearchOfOneSortedArray) {
    std::mt19937 random(11);
    for (const int32_t size : {1, 7, 300, 5000}) {
        SCOPED_TRACE(size);
        // Twice as many samples as size fall in a range of 0.8 times size, so with a tolerance of
        // 0.5 many of them match an earlier record.
        std::uniform_real_distribution<float> spread(0.0f, static_cast<float>(size) * 0.8f);
        DICHO* set = dichoNew(sizeof(Sample), 3, compareTolerant);
        ModelSet model;
        std::vector<Sample> distinct;
        std::vector<int32_t> probes, modelProbes;
        for (int32_t i = 0; i < size * 2; ++i) {
            const Sample sample{spread(random), i};
            gProbes = &modelProbes;
            const int32_t expected = model.insert(sample);
            gProbes = &probes;
            const int32_t number = dichoInsert(set, &sample);
            gProbes = nullptr;
            ASSERT_EQ(number, expected) << "record " << i;
            // Equal numbers are not enough: both searches must have compared the same records in
            // the same order, as the tolerant order makes the answer depend on the path.
            ASSERT_EQ(probes, modelProbes) << "record " << i;
            probes.clear();
            modelProbes.clear();
            // A number equal to the count so far is a new one, so distinct[i] is the record
            // numbered i.
            if (expected == static_cast<int32_t>(distinct.size())) distinct.push_back(sample);
        }
        int32_t count = 0;
        auto* records = static_cast<Sample*>(dichoClose(set, &count));
        ASSERT_EQ(count, static_cast<int32_t>(distinct.size()));
        for (int32_t i = 0; i < count; ++i) EXPECT_EQ(records[i].tag, distinct[i].tag);
        Free(records);
    }
    EXPECT_EQ(garbyRecordCount(testTable()), 0);
}

TEST_F(SortedSets, AFailedInsertionLeavesNothingAfterTheFlush) {
    const auto fill = [] {
        DICHO* set = dichoNew(sizeof(int32_t), 4, compareInts);
        for (int32_t i = 0; i < 600; ++i) {
            // 7919 shares no factor with 600, so the values are 0 to 599, each once, in scattered
            // order: 0, 119, 238 and so on.
            const int32_t value = (i * 7919) % 600;
            dichoInsert(set, &value);
        }
        int32_t count = 0;
        Free(dichoClose(set, &count));
    };
    const int32_t start = allocationCount();
    // An undisturbed run must succeed first, since its allocation count sets the range of failures
    // tried below.
    ASSERT_FALSE(run(fill).raised);
    const int32_t total = allocationCount() - start;
    // Fails the 1st, 4th, 7th allocation and so on. n stays within the clean run's count, so each
    // failure is expected to strike inside fill.
    for (int32_t n = 1; n <= total; n += 3) {
        failAllocation(n);
        EXPECT_TRUE(run(fill).raised);
    }
}

}  // namespace
