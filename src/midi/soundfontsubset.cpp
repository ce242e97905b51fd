/*
 * Serves FluidSynth a reduced copy of a SoundFont in which the preset data holds only the presets
 * asked for, their zones that reach a given key range, and the instruments those zones use. open()
 * parses the file's RIFF layout once and keeps the nine preset-data sub-chunks in memory. make()
 * builds a new LIST pdta chunk from them and registers it under a numbered name in a process-wide
 * map guarded by a mutex. The loader callbacks then present that name as a file: a patched 12-byte
 * RIFF header, the real file's bytes up to the old preset data, then the new chunk.
 * installCallbacks() must be applied to the loader before a name from make() is loaded, and
 * release() only drops the map entry, since each open handle holds its own shared pointer to the
 * subset.
 */
#include "midi/soundfontsubset.h"

#include "midi/fluidapi.h"

#include <QCoreApplication>
#include <QFile>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("SoundFontSubsets", text);
}

// The record sizes of the preset data's sub-chunks.
constexpr std::size_t kPhdr = 38, kBag = 4, kMod = 10, kGen = 4, kInst = 22;
// The generators that name a zone's key range, a preset zone's instrument
// and an instrument zone's sample.
constexpr std::uint16_t kGenKeyRange = 43;
constexpr std::uint16_t kGenInstrument = 41;
constexpr std::uint16_t kGenSample = 53;

// Reads a little-endian 16-bit value, so bytes 0x34 0x12 give 0x1234; the caller keeps at + 1
// inside data.
std::uint16_t u16(const std::string &data, std::size_t at)
{
    return static_cast<std::uint16_t>(static_cast<unsigned char>(data[at])
                                      | static_cast<unsigned char>(data[at + 1]) << 8);
}

std::uint32_t u32(const char *p)
{
    // The top byte is widened to 32 bits before its shift by 24, because a byte of 0x80 or more
    // promoted to int would overflow.
    return static_cast<std::uint32_t>(static_cast<unsigned char>(p[0]) | static_cast<unsigned char>(p[1]) << 8
                                      | static_cast<unsigned char>(p[2]) << 16
                                      | static_cast<std::uint32_t>(static_cast<unsigned char>(p[3])) << 24);
}

// Overwrites two bytes in place, low byte first; out must already reach at + 1.
void put16(std::string &out, std::size_t at, std::uint16_t v)
{
    out[at] = static_cast<char>(v & 0xFF);
    out[at + 1] = static_cast<char>(v >> 8);
}

void append32(std::string &out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Writes a RIFF chunk header: the four characters at id, then the body's length, little-endian,
// then the body.
void appendChunk(std::string &out, const char *id, const std::string &body)
{
    out.append(id, 4);
    append32(out, static_cast<std::uint32_t>(body.size()));
    out += body;
}

// Where zone `b` of a bag chunk finds its generators and its modulators.
struct ZoneSpan
{
    // Record indices rather than byte offsets, each pair half-open: [from, to).
    std::size_t genFrom, genTo, modFrom, modTo;
};

// A bag record holds a generator index then a modulator index, and zone b ends where zone b + 1
// begins, so the record after b must exist. Records (0,0) and (3,1) give generators 0 to 3 and
// modulator 0 to 1.
ZoneSpan SpanOfZone(const std::string &bags, std::size_t b)
{
    return {u16(bags, b * kBag), u16(bags, (b + 1) * kBag), u16(bags, b * kBag + 2), u16(bags, (b + 1) * kBag + 2)};
}

// The zones of one side (presets or instruments) as the subset keeps them:
// their bags, modulators and generators.
struct KeptZones
{
    std::string bag, mod, gen;

    // The number of bag records so far, which is also the index the next opened zone will get;
    // make() writes it into each preset or instrument record.
    std::uint16_t bagCount() const { return static_cast<std::uint16_t>(bag.size() / kBag); }

    // A zone whose modulators are those of `span` in `mods`; its generators
    // are appended after.
    void open(const std::string &mods, const ZoneSpan &span)
    {
        // The new bag record points at the current ends of the kept generator and modulator lists,
        // so a zone must be opened before its generators are appended.
        std::string record(kBag, '\0');
        put16(record, 0, static_cast<std::uint16_t>(gen.size() / kGen));
        put16(record, 2, static_cast<std::uint16_t>(mod.size() / kMod));
        bag += record;
        mod += mods.substr(span.modFrom * kMod, (span.modTo - span.modFrom) * kMod);
    }

    // The terminal records: the last zone's ends.
    void end()
    {
        // A last bag record pointing past every kept generator and modulator lets the last real
        // zone's span be read, and the zeroed records close both lists.
        open({}, ZoneSpan{});
        mod += std::string(kMod, '\0');
        gen += std::string(kGen, '\0');
    }
};

// A subset as FluidSynth reads it: the SoundFont's bytes up to its preset
// data (the RIFF size patched), then the subset's preset data.
struct Subset
{
    std::string path;
    std::uint64_t prefixLength = 0; // bytes taken from the file
    std::string head;               // the first 12 bytes, RIFF size patched
    std::string tail;               // the LIST pdta chunk of the subset
    // The length of the file FluidSynth sees, which seekFile and readFile bound positions by.
    std::uint64_t size() const { return prefixLength + tail.size(); }
};

// Guards s_subsets; openFile, make and release each hold it only while touching the map.
std::mutex s_subsetsMutex;
// Shared pointers let an open handle keep reading a subset after release() has erased its name.
std::map<std::string, std::shared_ptr<const Subset>> s_subsets;
// Each make() takes a new number, so a name is never given out twice while the program runs.
std::atomic<unsigned> s_serial{0};
constexpr char kPrefix[] = "ondavel-soundfont-subset:";

// An open subset, or a plain file when the name is no subset's.
struct Handle
{
    // For both kinds this is the real file on disk; a subset's reads come from it only for the
    // prefix.
    std::FILE *file = nullptr;
    std::shared_ptr<const Subset> subset; // null for a plain file
    // A subset's own read position; a plain file uses the FILE's position instead.
    std::uint64_t position = 0;
};

void *openFile(const char *name)
{
    auto handle = std::make_unique<Handle>();
    // A name with the prefix that is not in the map fails at once rather than being tried as a
    // path.
    if (std::strncmp(name, kPrefix, sizeof kPrefix - 1) == 0) {
        const std::lock_guard lock(s_subsetsMutex);
        const auto it = s_subsets.find(name);
        if (it == s_subsets.end())
            return nullptr;
        handle->subset = it->second;
    }
    handle->file = std::fopen(handle->subset ? handle->subset->path.c_str() : name, "rb");
    if (!handle->file)
        return nullptr;
    return handle.release();
}

// Succeeds only when all count bytes are delivered. For a subset a read past size() fails before
// anything is copied, and the loop takes bytes from head, then the file, then tail. With
// prefixLength 1000 and position 990, a count of 20 takes ten bytes from the file at 990 and ten
// from the start of tail.
int readFile(void *buffer, fluid_long_long_t count, void *opaque)
{
    auto *h = static_cast<Handle *>(opaque);
    if (count < 0)
        return FLUID_FAILED;
    if (!h->subset)
        return std::fread(buffer, 1, static_cast<std::size_t>(count), h->file) == static_cast<std::size_t>(count)
                   ? FLUID_OK
                   : FLUID_FAILED;
    const Subset &s = *h->subset;
    auto *out = static_cast<char *>(buffer);
    auto left = static_cast<std::uint64_t>(count);
    if (h->position + left > s.size())
        return FLUID_FAILED;
    while (left > 0) {
        std::uint64_t n;
        if (h->position < s.head.size()) {
            n = std::min<std::uint64_t>(left, s.head.size() - h->position);
            std::memcpy(out, s.head.data() + h->position, n);
        } else if (h->position < s.prefixLength) {
            n = std::min<std::uint64_t>(left, s.prefixLength - h->position);
            // The FILE is moved on every read because seekFile only changes position for a subset.
            if (std::fseek(h->file, static_cast<long>(h->position), SEEK_SET) != 0
                || std::fread(out, 1, n, h->file) != n)
                return FLUID_FAILED;
        } else {
            // All that is left fits in tail, as the size check above made sure.
            n = left;
            std::memcpy(out, s.tail.data() + (h->position - s.prefixLength), n);
        }
        out += n;
        left -= n;
        h->position += n;
    }
    return FLUID_OK;
}

// A subset position may go anywhere from 0 to size() inclusive; SEEK_SET keeps base at 0.
int seekFile(void *opaque, fluid_long_long_t offset, int origin)
{
    auto *h = static_cast<Handle *>(opaque);
    if (!h->subset)
        return std::fseek(h->file, static_cast<long>(offset), origin) == 0 ? FLUID_OK : FLUID_FAILED;
    std::int64_t base = 0;
    if (origin == SEEK_CUR)
        base = static_cast<std::int64_t>(h->position);
    else if (origin == SEEK_END)
        base = static_cast<std::int64_t>(h->subset->size());
    const std::int64_t to = base + offset;
    if (to < 0 || static_cast<std::uint64_t>(to) > h->subset->size())
        return FLUID_FAILED;
    h->position = static_cast<std::uint64_t>(to);
    return FLUID_OK;
}

fluid_long_long_t tellFile(void *opaque)
{
    auto *h = static_cast<Handle *>(opaque);
    if (!h->subset)
        return std::ftell(h->file);
    return static_cast<fluid_long_long_t>(h->position);
}

int closeFile(void *opaque)
{
    auto *h = static_cast<Handle *>(opaque);
    // The FILE is never null here, since openFile gives no handle without one; deleting the Handle
    // drops its share of the subset.
    std::fclose(h->file);
    delete h;
    return FLUID_OK;
}

} // namespace

// Where the SoundFont's preset data starts, and its sub-chunks.
struct SoundFontSubsets::Layout
{
    std::string path;
    // The offset of the pdta LIST header, where the subset's own preset data will start.
    std::uint64_t pdtaStart = 0;
    // The bodies only, without their eight-byte headers.
    std::array<std::string, 9> chunks; // phdr pbag pmod pgen inst ibag imod igen shdr
};

namespace {

// Its order matches Chunk's, and open() requires the sub-chunks to appear in the file in this
// order.
constexpr const char *kChunkIds[9] = {"phdr", "pbag", "pmod", "pgen", "inst", "ibag", "imod", "igen", "shdr"};
enum Chunk { Phdr, Pbag, Pmod, Pgen, Inst, Ibag, Imod, Igen, Shdr };

} // namespace

bool SoundFontSubsets::open(const QString &path, QString &error)
{
    // Cleared first, so after any failure has() answers false and make() returns an empty name.
    m_layout.reset();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return false;
    }
    const QByteArray header = file.read(12);
    if (header.size() != 12 || header.left(4) != "RIFF" || header.mid(8, 4) != "sfbk") {
        error = tr("It is not a SoundFont.");
        return false;
    }
    // The RIFF size counts from after its own field, so the file's content ends 8 bytes past it.
    const std::uint64_t end = 8 + std::uint64_t{u32(header.constData() + 4)};
    auto layout = std::make_shared<Layout>();
    layout->path = QFile::encodeName(path).toStdString();
    std::uint64_t at = 12;
    // Walks the top-level chunks while a full 12-byte LIST header still fits.
    while (at + 12 <= end) {
        file.seek(static_cast<qint64>(at));
        const QByteArray chunk = file.read(12);
        if (chunk.size() != 12)
            break;
        const std::uint64_t size = u32(chunk.constData() + 4);
        if (chunk.left(4) == "LIST" && chunk.mid(8, 4) == "pdta") {
            // The subset's own preset data takes its place, so it must be the
            // last thing in the file.
            if (at + 8 + size + (size & 1) < end) {
                error = tr("Its preset data is not at its end.");
                return false;
            }
            layout->pdtaStart = at;
            std::uint64_t sub = at + 12;
            std::size_t index = 0;
            // Takes at most nine sub-chunks and only those inside the LIST's body; a short header
            // reads as size 0 and then fails the name check.
            while (sub + 8 <= at + 8 + size && index < 9) {
                file.seek(static_cast<qint64>(sub));
                const QByteArray subHeader = file.read(8);
                const std::uint32_t subSize = subHeader.size() == 8 ? u32(subHeader.constData() + 4) : 0;
                if (subHeader.left(4) != kChunkIds[index]) {
                    error = tr("Its preset data is not in the usual order.");
                    return false;
                }
                const QByteArray body = file.read(subSize);
                if (body.size() != static_cast<qsizetype>(subSize)) {
                    error = tr("Its preset data is cut short.");
                    return false;
                }
                layout->chunks[index++] = body.toStdString();
                // RIFF pads odd-sized chunks to an even length, so a chunk of size 5 at offset 100
                // leaves the next one at 114.
                sub += 8 + subSize + (subSize & 1);
            }
            if (index != 9) {
                error = tr("Its preset data is incomplete.");
                return false;
            }
            m_layout = std::move(layout);
            return true;
        }
        at += 8 + size + (size & 1);
    }
    error = tr("It has no preset data.");
    return false;
}

bool SoundFontSubsets::has(const Preset &preset) const
{
    if (!m_layout)
        return false;
    const std::string &phdr = m_layout->chunks[Phdr];
    const std::size_t presets = phdr.size() / kPhdr;
    // Record layout: name in the first 20 bytes, program at 20, bank at 22, first bag at 24; the
    // last record is the terminal one and is skipped.
    for (std::size_t i = 0; i + 1 < presets; ++i) {
        if (u16(phdr, i * kPhdr + 22) == preset.first && u16(phdr, i * kPhdr + 20) == preset.second)
            return true;
    }
    return false;
}

std::string SoundFontSubsets::make(const std::set<Preset> &wanted, int lowest, int highest)
{
    if (!m_layout)
        return {};
    const auto &c = m_layout->chunks;
    const std::size_t presets = c[Phdr].size() / kPhdr;
    const std::size_t instruments = c[Inst].size() / kInst;
    // A preset's zones run from its bag index to the next record's, which is why the terminal
    // record must exist.
    const auto bagOfPreset = [&](std::size_t i) { return u16(c[Phdr], i * kPhdr + 24); };
    const auto bagOfInst = [&](std::size_t i) { return u16(c[Inst], i * kInst + 20); };
    // A zone that names an instrument or a sample for keys none of which
    // is played is left out; a global zone (which names neither) stays.
    const auto outOfRange = [&](const std::string &gens, std::size_t from, std::size_t to, std::uint16_t names) {
        bool named = false;
        bool outside = false;
        for (std::size_t g = from; g < to; ++g) {
            const std::uint16_t oper = u16(gens, g * kGen);
            if (oper == names)
                named = true;
            if (oper == kGenKeyRange) {
                const int lo = static_cast<unsigned char>(gens[g * kGen + 2]);
                const int hi = static_cast<unsigned char>(gens[g * kGen + 3]);
                outside = hi < lowest || lo > highest;
            }
        }
        return named && outside;
    };

    std::string phdr, inst;
    KeptZones pz, iz;
    // New indices are given in order of first use, so an instrument's new index is its position in
    // keptInstruments.
    std::map<std::uint16_t, std::uint16_t> newInstrument; // old index to new
    std::vector<std::uint16_t> keptInstruments;
    for (std::size_t i = 0; i + 1 < presets; ++i) {
        const Preset p{u16(c[Phdr], i * kPhdr + 22), u16(c[Phdr], i * kPhdr + 20)};
        if (!wanted.count(p))
            continue;
        std::string record = c[Phdr].substr(i * kPhdr, kPhdr);
        // The copied record's bag index is turned to where its zones start among the kept ones.
        put16(record, 24, pz.bagCount());
        phdr += record;
        for (std::size_t b = bagOfPreset(i); b < bagOfPreset(i + 1); ++b) {
            const ZoneSpan span = SpanOfZone(c[Pbag], b);
            if (outOfRange(c[Pgen], span.genFrom, span.genTo, kGenInstrument))
                continue;
            pz.open(c[Pmod], span);
            for (std::size_t g = span.genFrom; g < span.genTo; ++g) {
                std::string gen = c[Pgen].substr(g * kGen, kGen);
                if (u16(gen, 0) == kGenInstrument) {
                    const std::uint16_t old = u16(gen, 2);
                    // An instrument index that is the terminal record or beyond makes the whole
                    // subset fail.
                    if (old + std::size_t{1} >= instruments)
                        return {};
                    // An instrument already kept reuses its new index instead of being copied
                    // again.
                    const auto [it, added] = newInstrument.emplace(old, static_cast<std::uint16_t>(keptInstruments.size()));
                    if (added)
                        keptInstruments.push_back(old);
                    put16(gen, 2, it->second);
                }
                pz.gen += gen;
            }
        }
    }
    // None of the wanted presets is in the SoundFont.
    if (phdr.empty())
        return {};
    // The terminal records: the last preset's, bag's, modulator's and
    // generator's ends.
    std::string eop = c[Phdr].substr((presets - 1) * kPhdr, kPhdr);
    put16(eop, 24, pz.bagCount());
    phdr += eop;
    pz.end();

    // Copied in new-index order, so the rewritten generators in pz.gen point at the right records.
    for (std::uint16_t old : keptInstruments) {
        std::string record = c[Inst].substr(old * kInst, kInst);
        put16(record, 20, iz.bagCount());
        inst += record;
        for (std::size_t b = bagOfInst(old); b < bagOfInst(old + std::size_t{1}); ++b) {
            const ZoneSpan span = SpanOfZone(c[Ibag], b);
            if (outOfRange(c[Igen], span.genFrom, span.genTo, kGenSample))
                continue;
            iz.open(c[Imod], span);
            // Instrument generators are copied unchanged: their sample indices stay valid because
            // shdr is taken whole.
            iz.gen += c[Igen].substr(span.genFrom * kGen, (span.genTo - span.genFrom) * kGen);
        }
    }
    // The file's own terminal instrument record, repointed past the kept zones.
    std::string eoi = c[Inst].substr((instruments - 1) * kInst, kInst);
    put16(eoi, 20, iz.bagCount());
    inst += eoi;
    iz.end();

    // The list type comes first, then the nine sub-chunks in kChunkIds order.
    std::string body = "pdta";
    const std::string *parts[9] = {&phdr, &pz.bag, &pz.mod, &pz.gen, &inst, &iz.bag, &iz.mod, &iz.gen, &c[Shdr]};
    for (std::size_t i = 0; i < 9; ++i)
        appendChunk(body, kChunkIds[i], *parts[i]);

    auto subset = std::make_shared<Subset>();
    subset->path = m_layout->path;
    subset->prefixLength = m_layout->pdtaStart;
    subset->tail.clear();
    appendChunk(subset->tail, "LIST", body);
    subset->head = "RIFF";
    // The RIFF size covers everything after its own eight bytes of header.
    append32(subset->head, static_cast<std::uint32_t>(subset->size() - 8));
    subset->head += "sfbk";
    // Nothing of the file's own first twelve bytes is read from it.
    if (subset->prefixLength < subset->head.size())
        return {};

    // The counter is taken outside the lock; the atomic alone keeps the numbers distinct.
    const std::string name = kPrefix + std::to_string(s_serial.fetch_add(1));
    const std::lock_guard lock(s_subsetsMutex);
    s_subsets[name] = std::move(subset);
    return name;
}

void SoundFontSubsets::release(const std::string &name)
{
    const std::lock_guard lock(s_subsetsMutex);
    // Handles already open keep their data; later opens of the name fail.
    s_subsets.erase(name);
}

void SoundFontSubsets::installCallbacks(const FluidApi &fluid, fluid_sfloader_t *loader)
{
    // Plain paths pass through to stdio, so the loader still opens any ordinary file.
    fluid.fluid_sfloader_set_callbacks(loader, &openFile, &readFile, &seekFile, &tellFile, &closeFile);
}
