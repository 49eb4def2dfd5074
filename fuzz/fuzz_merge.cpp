// The merge of two "styl" records, with any offset: the result always has the record's shape
// (2 + 20 x count bytes, count <= 32767); A's runs come through byte for byte and B's with
// only their offsets moved; sound records of two texts merge into the sound record of the
// joined text.
#include "fuzzsupport.h"

#include "platform/styl.h"
#include "printing/composition.h"

#include <QtEndian>

#include <algorithm>
#include <limits>

namespace styl = platform::styl;

namespace {

qsizetype wholeRuns(const QByteArray &record)
{
    if (record.size() < 2)
        return 0;
    const qint16 count = qFromBigEndian<qint16>(record.constData());
    return qBound<qsizetype>(0, qsizetype(count), (record.size() - 2) / styl::kRunSize);
}

qint32 shifted(qint32 start, qint32 by)
{
    const qint64 moved = qint64(start) + by;
    return qint32(std::clamp<qint64>(moved, std::numeric_limits<qint32>::min(),
                                     std::numeric_limits<qint32>::max()));
}

// Any bytes as A and B, any offset.
void anyRecords(fuzz::Input &in)
{
    const qint32 l1 = in.int32();
    const size_t runsA = in.byte();
    const size_t sizeA = runsA * 20u + in.byte() % 24u;
    const QByteArray a = in.bytes(sizeA);
    const QByteArray b = in.rest();
    const QByteArray merged = MergeStyleRecords(a, b, l1);

    // A full A still leaves B runs of its own: A's last runs give way.
    const qsizetype nb = qMin(wholeRuns(b), styl::kMaxRuns - (wholeRuns(a) > 0 ? 1 : 0));
    const qsizetype na = qMin(wholeRuns(a), styl::kMaxRuns - nb);
    fuzz::check(merged.size() >= 2, "merge: at least the count");
    const qint16 count = qFromBigEndian<qint16>(merged.constData());
    fuzz::check(count >= 0 && count <= styl::kMaxRuns, "merge: 0 <= count <= 32767");
    fuzz::check(count == na + nb, "merge: B's runs, and as many of A's as leave room for them");
    fuzz::check(merged.size() == 2 + styl::kRunSize * count, "merge: size is 2 + 20 x count");
    fuzz::check(merged.mid(2, styl::kRunSize * na) == a.mid(2, styl::kRunSize * na),
                "merge: A's runs byte for byte");
    for (qsizetype i = 0; i < nb; ++i) {
        const char *from = b.constData() + 2 + styl::kRunSize * i;
        const char *to = merged.constData() + 2 + styl::kRunSize * (na + i);
        fuzz::check(qFromBigEndian<qint32>(to) == shifted(qFromBigEndian<qint32>(from), l1),
                    "merge: B's offsets moved by the offset, never wrapped");
        fuzz::check(memcmp(from + 4, to + 4, styl::kRunSize - 4) == 0,
                    "merge: B's styles byte for byte");
    }
}

// Sound records of two texts: the merged record is the sound record of the joined text.
void soundRecords(fuzz::Input &in)
{
    const qint32 lengthA = in.int32() & 0x3fffffff;
    const qint32 lengthB = in.int32() & 0x3fffffff;
    const size_t sizeA = in.byte() * 20u + 2;
    const QList<styl::Run> a = styl::decode(in.bytes(sizeA), lengthA);
    const QList<styl::Run> b = styl::decode(in.rest(), lengthB);
    const QByteArray merged = MergeStyleRecords(styl::encode(a), styl::encode(b), lengthA);

    const qsizetype nb = qMin(b.size(), styl::kMaxRuns - (a.isEmpty() ? 0 : 1));
    QList<styl::Run> expected = a.first(qMin(a.size(), styl::kMaxRuns - nb));
    for (styl::Run r : b.first(nb)) {
        r.start += lengthA;
        expected.append(r);
    }
    fuzz::check(merged == styl::encode(expected), "merge: A's runs, then B's moved past A");
    const QList<styl::Run> back = styl::decode(merged, qint64(lengthA) + lengthB);
    fuzz::check(back == expected, "merge: every run sorted and inside the joined text");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::bindServices();
    fuzz::Input in(data, size);
    if (in.byte() & 1)
        soundRecords(in);
    else
        anyRecords(in);
    return 0;
}
