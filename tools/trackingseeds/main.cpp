// Writes seed inputs for the tracking fuzz targets into the folder given last:
//   trackingseeds queue <folder>      queue-file sets (see fuzz/tracking_queue_files.cpp)
//   trackingseeds templates <folder>  eventParameters.xml texts
//   trackingseeds sinklog <folder>    local-sink files
#include "services/tracking/TrackingQueueFiles.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// One fuzz input of the queue-file target: two 32-bit lengths, then the pending, priority and
// batch files one after the other.
std::string queueSet(const std::string& pending, const std::string& priority, const std::string& batches) {
    // Only the first two files get a length; the batch file is whatever remains. The set "abc",
    // "x", "y" has the lengths 3 and 1, followed by "abcxy".
    std::string out;
    kvot::AppendInt32(out, static_cast<int32_t>(pending.size()));
    kvot::AppendInt32(out, static_cast<int32_t>(priority.size()));
    return out + pending + priority + batches;
}

// Two numbers come first, then count records numbered from first; a count of 0 leaves just the two
// numbers. pending(4, 12, 5, 8, true) writes records 5 to 12 with types 1666 to 1673, and only
// record 5 is sealed.
std::string pending(int32_t ack, int32_t assigned, int first, int count, bool sealedFront) {
    std::string out;
    kvot::AppendInt32(out, ack);
    kvot::AppendInt32(out, assigned);
    for (int i = first; i < first + count; ++i)
        kvot::AppendPackageRecord(out, i, sealedFront && i == first, 1 + i % 3,
                                  "{\n\t\"data\" : \n\t{\n\t\t\"ver\" : \"1.0.0v\"\n\t},\n\t\"type\" : " + std::to_string(1661 + i) + "\n}\n");
    return out;
}

// The sets go from empty, through well-formed ones (the largest with 130 records), to cut files, a
// negative number and plain garbage.
std::vector<std::string> queueSeeds() {
    const std::string batchText = "{\n\t\"data\" : \n\t{\n\t\t\"button\" : 4,\n\t\t\"count\" : 0,\n\t\t\"ver\" : \"1v\"\n\t}\n}\n";
    std::string batches;
    kvot::AppendBatchEntry(batches, batchText, 3);
    kvot::AppendBatchEntry(batches, "{\"no count\":1}", 1);
    std::string priority;
    kvot::AppendPackageRecord(priority, 0, true, 1, "{\"type\" : 14476}");
    std::string cut = pending(2, 9, 3, 4, false);
    // Cuts the end off the last of four records, so the ones before it are still whole.
    cut.resize(cut.size() - 7);
    std::string negative = pending(0, 1, 1, 1, false);
    // This record is put together field by field after a good one, so a reader meets the -1 only
    // once it has read record 1.
    kvot::AppendInt32(negative, 5);
    negative += '\0';
    kvot::AppendInt32(negative, -1);
    kvot::AppendInt32(negative, 3);
    // The explicit length of 4 takes in the terminating zero, which a plain "abc" would lose.
    negative += std::string("abc", 4);
    return {
        queueSet("", "", ""),
        queueSet(pending(-1, -1, 0, 0, false), "", ""),
        queueSet(pending(4, 12, 5, 8, true), priority, batches),
        queueSet(pending(0, 130, 1, 130, false), "", ""),
        queueSet(cut, priority.substr(0, 10), batches.substr(0, batches.size() - 2)),
        queueSet(negative, "", ""),
        queueSet("abc", "x", "y"),
    };
}

// Besides a normal file, the texts cover an id used twice, a batch size that is no number, a
// missing id, an id too large for 32 bits, an event with 22 parameters of which two share a name,
// and empty or barely begun XML.
std::vector<std::string> templateSeeds() {
    return {
        "<?xml version=\"1.0\"?>\n<events>\n  <event id=\"1655\"><race_type/><track/><car/></event>\n"
        "  <event id=\"1661\" batchable=\"true\" batch_size=\"5\"><button/></event>\n  <event id=\"14475\"/>\n</events>\n",
        "<r><e id='7'><p/></e><e id='7' batchable='TRUE' batch_size='x'><q/><q2><deep/></q2></e><e><z/></e></r><e id='8'/>",
        "<r><e id='-5'><a/><a/><b/><c/><d/><e/><f/><g/><h/><i/><j/><k/><l/><m/><n/><o/><p/><q/><r/><s/><t/><u/></e></r>",
        "<r><e id='99999999999'/><e id=' 12 '><count/></e>",
        "",
        "<",
    };
}

// The second text holds a negative id, one too large for 64 bits, and a last line that stops
// inside its string with no line end.
std::vector<std::string> sinkSeeds() {
    return {
        "{\"udid\":\"ab\",\"qznd\":\"2186\",\"mac\":\"\",\"proto_ver\":\"1\"}\n"
        "{\"pkg_id\":\"12\",\"qznd\":\"2186\",\"udid\":\"ab\",\"ts\":\"1\",\"mac\":\"\",\"proto_ver\":\"1\",\"events\":[{}]}\n",
        "{\"pkg_id\":\"-3\"}\n{\"pkg_id\":\"99999999999999999999\"}\n{\"pkg_id\":\"4",
        "",
    };
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: trackingseeds <queue|templates|sinklog> <folder>\n");
        return 2;
    }
    const std::string kind = argv[1];
    // The folder is the last argument and the kind the first, so anything between them is ignored.
    const std::string folder = argv[argc - 1];
    std::vector<std::string> seeds;
    if (kind == "queue")
        seeds = queueSeeds();
    else if (kind == "templates")
        seeds = templateSeeds();
    else if (kind == "sinklog")
        seeds = sinkSeeds();
    else {
        std::fprintf(stderr, "trackingseeds: unknown kind %s\n", kind.c_str());
        return 2;
    }
    // Numbering starts at 0 for every kind, so two kinds written into one folder overwrite each
    // other's files.
    int n = 0;
    for (const std::string& s : seeds) {
        std::ofstream out(folder + "/seed" + std::to_string(n++), std::ios::binary);
        out.write(s.data(), static_cast<std::streamsize>(s.size()));
        // Covers a failed open as well, since writing to an unopened stream leaves it in a failed
        // state. The folder is not created here.
        if (!out) {
            std::fprintf(stderr, "trackingseeds: cannot write into %s\n", folder.c_str());
            return 1;
        }
    }
    return 0;
}
