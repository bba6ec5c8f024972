/*
 * Holds the usage texts the tool prints for --help. The tool itself and four commands have fixed
 * literals laid out by hand; convert's text is put together on each call from literals and from
 * the name tables and constants it quotes. Small helpers lay out the computed parts: one breaks a
 * paragraph into lines, one sets an option and its description in columns, one lists the output
 * kinds. The literals carry their own line breaks and indents, so a change of layout has to be
 * made in them as well as in the constants.
 */
#include "cli/CliHelp.h"

#include <sstream>
#include <string>
#include <vector>

#include "codecs/blocks/LevelDecode.h"
#include "interchange/Compressor.h"
#include "interchange/OutputKind.h"
#include "interchange/PictureEdit.h"
#include "util/NameTable.h"

namespace texmill {

namespace {

// Enforced only on text that goes through wrapped(); the literals and the lines of optionLine()
// have to be kept within it by hand.
constexpr std::size_t kLineWidth = 80;
// Where an option's description starts, after "      --opt VALUE".
constexpr std::size_t kDescriptionColumn = 26;
// As wide as a short form such as "  -r, ", so that long option names line up whether or not a
// short one stands before them.
constexpr std::size_t kOptionIndent = 6;

// The paragraph's words in lines of at most kLineWidth characters.
std::string wrapped(const std::string& paragraph) {
    // Reading word by word drops the paragraph's own spacing: a run of blanks or a line break in
    // it counts as one gap, and the breaks are chosen afresh.
    std::istringstream words(paragraph);
    std::string text;
    std::string line;
    for (std::string word; words >> word;) {
        // The 1 is the space before the word. A line of 74 characters takes a word of 5 (74 + 1 +
        // 5 = 80), while a word of 6 would make 81 and starts the next line. The test for an empty
        // line lets a word longer than the width stand on a line of its own instead of leaving a
        // blank line before it.
        if (!line.empty() && line.size() + 1 + word.size() > kLineWidth) {
            text += line + "\n";
            line.clear();
        }
        // The first word of a line gets no space before it, including the word that has just
        // caused a break, since the line was cleared above.
        line += (line.empty() ? "" : " ") + word;
    }
    // The loop moves a line to the text only when another word does not fit, so the last line is
    // still waiting here. An empty paragraph comes out as a lone line end.
    return text + line + "\n";
}

// "      --opt VALUE  description": the description in its column, or two
// spaces after an option too long for it.
std::string optionLine(const std::string& option, const std::string& description) {
    const std::string line = std::string(kOptionIndent, ' ') + option;
    // The sizes are unsigned, so the subtraction is made only when the option is known to end at
    // least two characters before the column. "--timeout SECONDS" has 17 characters, 23 with the
    // indent, and gets 3 spaces to reach column 26; an option of 18 gets 2. One of 19 ends at 25
    // and also gets 2, which puts its description one place past the column.
    const std::size_t padding =
        line.size() + 2 <= kDescriptionColumn ? kDescriptionColumn - line.size() : 2;
    // The description is not wrapped. A caller whose description goes on adds the further lines
    // itself, each with 26 spaces in front to match kDescriptionColumn.
    return line + std::string(padding, ' ') + description + "\n";
}

// The output kinds by their extensions, with what the help says of one.
std::string outputsListed() {
    std::vector<std::string> kinds;
    // The order of the table is the order in the help. A kind added to the table appears in
    // convert's text without an edit here, but not in kThumbnailHelp, which names its kinds by
    // hand.
    for (const OutputKindRow& row : kOutputKinds) {
        // The remark contains spaces, so wrapped() may break a line in the middle of it.
        kinds.push_back(ExtensionOf(row.kind) +
                        (row.kind == OutputKind::Rgba ? " (raw R, G, B, A bytes)" : ""));
    }
    return ListedWords(kinds);
}

}  // namespace

// A const at namespace scope is private to its source file unless declared extern first; the
// declaration in CliHelp.h, included above, is what lets other files link to this text and its
// neighbours. The list of commands is typed by hand, so a new command needs its line here.
const char* const kToolHelp =
    "Usage: texmill-cli COMMAND [OPTION]... FILE...\n"
    "Reads, checks and converts the PTX textures of Zentra1 and Zentra2 and DDS images.\n"
    "\n"
    "Commands:\n"
    "  info       what the viewer shows of each texture: kind, size, alpha, compression,\n"
    "             mip levels, written and measured fade colour (of a picture: its kind,\n"
    "             size and alpha)\n"
    "  check      every field and level of PTX and DDS files checked, one line per finding\n"
    "  convert    one file to another format, or many files at once with --to\n"
    "  compare    how far two pictures are apart: PSNR, SSIM, largest difference\n"
    "  thumbnail  a small picture of a texture or picture, for file managers\n"
    "\n"
    "Options:\n"
    "  -h, --help     this text; 'texmill-cli COMMAND --help' tells about a command\n"
    "      --version  the release\n"
    "\n"
    "Options may stand anywhere among the files; '--' ends them. Exit status: 0 done,\n"
    "1 a file failed, 2 wrong usage.\n";

// RunInfo hands this text to the argument parser. Its descriptions start at column 25, not at
// convert's 26, because the literal does not use optionLine(). The picture kinds are typed out
// here and again in ConvertHelp, so a new input kind needs both edited.
const char* const kInfoHelp =
    "Usage: texmill-cli info [--json] [-r] [--files-from FILE [-0]] FILE...\n"
    "What the viewer shows of each PTX or DDS file, one line per file, in order; a\n"
    "picture convert reads (TGA, BMP, PNG, JPEG, WebP, TIFF, GIF) gives its kind, its\n"
    "sides (a JPEG's as its camera turned it), its alpha and its measured fade.\n"
    "\n"
    "      --json             one JSON object per line\n"
    "  -r, --recursive        folders too: every .ptx and .dds file below them\n"
    "      --files-from FILE  also the names listed in FILE, one per line ('-' reads\n"
    "                         standard input)\n"
    "  -0, --null             names in the list end with a NUL byte, not a line end\n"
    "  -h, --help             this text\n"
    "\n"
    "Exit status: 0 done, 1 a file could not be read, 2 wrong usage.\n";

// The lines for -r, --files-from and -0 repeat those of kInfoHelp word for word; a change to one
// belongs in the other too.
const char* const kCheckHelp =
    "Usage: texmill-cli check [--json] [-r] [--files-from FILE [-0]] FILE...\n"
    "Checks every field and level of PTX and DDS files: one line per finding,\n"
    "'FILE: error ID: text' or 'FILE: warning ID: text', or 'FILE: ok'.\n"
    "\n"
    "      --json             one JSON object per file, with its findings\n"
    "  -r, --recursive        folders too: every .ptx and .dds file below them\n"
    "      --files-from FILE  also the names listed in FILE, one per line ('-' reads\n"
    "                         standard input)\n"
    "  -0, --null             names in the list end with a NUL byte, not a line end\n"
    "  -h, --help             this text\n"
    "\n"
    "Exit status: 0 no errors (warnings allowed), 1 a file has an error or cannot be\n"
    "read, 2 wrong usage.\n";

// A function rather than a constant because the names and defaults it quotes are joined at run
// time; each call builds the whole text again.
std::string ConvertHelp() {
    // These lists can make an option too long for its column, in which case optionLine() falls
    // back to two spaces before the description.
    const std::string qualities = ListedNames(kQualityNames, "|", "|");
    const std::string formats = ListedNames(kCompressedFormatNames, "|", "|");
    // Neighbouring literals are joined by the compiler before any + is applied, and the first +
    // has the std::string from wrapped() on its right, so the whole chain is string addition. The
    // time limit comes from ProcessCompressor and the names from the tables, but which quality and
    // which format count as the default is stated here: if a default changes, this text has to
    // follow. Names set inside hand-broken lines shift the rest of the line when their length
    // changes. DXT1 is half of DXT5 because a 4 x 4 block takes 8 bytes instead of 16: 32768
    // against 65536 bytes for a 256 x 256 level.
    return "Usage: texmill-cli convert [OPTION]... [--watch] IN OUT\n"
           "       texmill-cli convert --all-levels IN OUT.ext [--mips N]\n"
           "       texmill-cli convert --to FORMAT [OPTION]... INPUT...\n" +
           wrapped(
               "Reads IN (.ptx or .dds, told apart by content, or a picture: .tga, .bmp, .png, "
               ".jpg, .jpeg, .webp, .tif, .tiff, .gif) and writes OUT by its extension: " +
               outputsListed() + ".") +
           "\n"
           "Edits, in the viewer's order:\n"
           "      --mask MASK.bmp     the BMP mask's brightness becomes the alpha\n"
           "      --invert-alpha      invert the alpha\n"
           "      --clear-alpha       drop the alpha\n"
           "      --flip              turn the image upside down (first of all)\n" +
           optionLine("--resize WxH|" + std::string(kPowersOfTwoResize),
                      "resample to W x H, or each side to the nearest power") +
           "                          of two from 8 to 2048 (Lanczos, alpha weighed)\n"
           "Output:\n"
           "      --mask-out          a .bmp of the alpha as a grey mask\n"
           "      --mips N            PTX mip levels, 0 for the whole chain (0 to 100)\n"
           "      --fade R,G,B        the PTX fade colour (default: the measured colour)\n"
           "      --uncompressed      a .ptx of plain pixels with a mip chain built by\n"
           "                          averaging, as the viewer's \"Save uncompressed PTX\"\n"
           "      --compressed        a .ptx of DXT5 blocks made by the compressor, as the\n"
           "                          viewer's \"Save compressed PTX\"\n"
           "      --reencode          compress again, never copy DXT blocks\n"
           "      --compressor PROG   the compressor (default: nvdxt.exe beside texmill-cli)\n" +
           optionLine("--timeout SECONDS",
                      "how long the compressor may take (default " +
                          std::to_string(ProcessCompressor::kDefaultTimeLimitSeconds) + ")") +
           optionLine("--quality " + qualities,
                      "how hard the compressor searches (" +
                          std::string(NameOf(kQualityNames, CompressionQuality::Normal)) + ")") +
           optionLine("--format " + formats,
                      "the compressor's blocks in a .dds or a .ptx (default:") +
           "                          " +
           std::string(NameOf(kCompressedFormatNames, CompressedFormat::Dxt1)) +
           " for an image without alpha, else " +
           std::string(NameOf(kCompressedFormatNames, CompressedFormat::Dxt5)) +
           "); a .ptx in\n"
           "                          " +
           std::string(NameOf(kCompressedFormatNames, CompressedFormat::Dxt1)) +
           " is half the size and drops the alpha\n"
           "      --pack              LZSS-pack each block level of a .ptx where that makes\n"
           "                          it smaller (plain pixels stay unpacked)\n"
           "      --pack-quality DB   with --compressed --pack: let each level lose up to DB\n"
           "                          of PSNR (0.5 is hardly seen) so that it packs smaller\n" +
           optionLine("--mip-filter " + ListedNames(kMipFilterNames, "|", "|"),
                      "a built mip chain's mean:") +
           "                          of the stored values (default), or of colour in\n"
           "                          linear light\n" +
           optionLine("--reading " + ListedNames(kBlockReadingNames, "|", "|"),
                      "DXT blocks, where IN is decoded, as Texmill") +
           "                          reads them (default) or in the standard reading\n"
           "                          (as graphics hardware decodes them)\n"
           "      --all-levels        every level n of IN (0 the largest) to OUT_n.ext\n"
           "DXT1 and DXT5 blocks are copied, never decoded and compressed again: a DDS or\n"
           "a compressed PTX to .ptx (unless --uncompressed), such a PTX or DDS to .dds.\n"
           "Other .dds output needs the compressor. An existing OUT is replaced only when\n"
           "the new file is complete.\n"
           "\n"
           "Many files (--to):\n" +
           optionLine("--to FORMAT", ListedKinds(BatchKind, KindSpelling::Name) +
                                         ": each INPUT to the same name") +
           "                          with the new extension, beside it\n"
           "      --out DIR           below DIR instead, the folder tree kept\n"
           "  -r, --recursive         folders too: every .ptx, .dds and picture below them\n"
           "      --files-from FILE   also the names listed in FILE, one per line ('-' reads\n"
           "                          standard input)\n"
           "  -0, --null              names in the list end with a NUL byte, not a line end\n"
           "  -j, --jobs N            N files at once (default: one per core; fewer when\n"
           "                          memory holds fewer)\n"
           "      --force             convert even when the output is up to date\n"
           "      --rules FILE        per-file options by path pattern (default:\n"
           "                          texmill.rules at the root of each input folder)\n"
           "      --dry-run           list what would be made and why; write nothing\n"
           "      --plan ninja|list FILE  write a ninja file, or one shell command a line,\n"
           "                          for other runners ('-' for standard output)\n"
           "      --cache DIR         reuse outputs stored in DIR by content, and store them\n"
           "      --cache-size SIZE   the cache's limit, least recently used out first (1G)\n"
           "      --prune             remove outputs whose input is gone\n"
           "      --watch             then convert each input again when it changes (also\n"
           "                          for IN OUT), until Ctrl-C\n"
           "An output is up to date while its input's content, the options that shape it\n"
           "and the release are the ones that made it, and it is as they left it; this is\n"
           "kept in .texmill-state at the root of the outputs. A rules line is\n"
           "'PATTERN: OPTIONS' ('*', '?', '**' for any folders; the first match wins); the\n"
           "command line's options win over a rule's.\n"
           "An existing .ptx or .dds that no earlier run made from the picture is not\n"
           "replaced by the picture's conversion (a round trip would lose its blocks)\n"
           "unless --force.\n"
           "A symbolic link at an output's name or at a folder below --out is never\n"
           "written through.\n"
           "\n"
           "  -h, --help              this text\n"
           "Exit status: 0 done, 1 a file failed, 2 wrong usage.\n";
}

// The names of the two readings are typed by hand here and in kThumbnailHelp, while ConvertHelp
// takes them from kBlockReadingNames; renaming one in the table means editing both literals.
// Descriptions start at column 19, which suits the shorter options of this command.
const char* const kCompareHelp =
    "Usage: texmill-cli compare A B [--json] [--diff OUT.png] [--level N]\n"
    "                               [--reading texmill|standard]\n"
    "How far two pictures of the same sides are apart: PSNR over R, G and B and per\n"
    "channel (alpha too when either has it), SSIM, the largest difference and the\n"
    "number of pixels that differ. A and B are read as convert reads its input.\n"
    "When either holds DXT blocks, the figures follow for both readings: as Texmill\n"
    "reads them, and the standard reading (as graphics hardware decodes them).\n"
    "\n"
    "      --json       one JSON object instead of the text\n"
    "      --diff=OUT   write the differences as a PNG, the largest near white\n"
    "      --level=N    level N of a PTX or DDS file (0, the largest, by default); a\n"
    "                   picture is its own one level\n"
    "      --reading=R  the reading of DXT blocks the first figures and --diff\n"
    "                   take: texmill (the default) or standard\n"
    "  -h, --help       this text\n"
    "\n"
    "Exit status: 0 done, 1 a picture refused, sides that differ or OUT not written,\n"
    "2 wrong usage.\n";

// Fitting keeps the proportions, so by this wording a 512 x 256 picture with SIZE 128 becomes 128
// x 64, and one of 64 x 32 keeps its sides.
const char* const kThumbnailHelp =
    "Usage: texmill-cli thumbnail IN OUT.png SIZE [--reading texmill|standard]\n"
    "A picture of IN (a PTX or DDS file, or any picture convert reads) scaled to fit\n"
    "SIZE x SIZE (never enlarged), for file managers. OUT's extension names its kind:\n"
    ".png (the usual one), .jpg, .jpeg, .webp, .tif, .tiff or .bmp; PNG, WebP and\n"
    "TIFF keep the alpha.\n"
    "\n"
    "      --reading R  DXT blocks as Texmill reads them (texmill, the default) or\n"
    "                   as graphics hardware decodes them (standard)\n"
    "  -h, --help       this text\n"
    "\n"
    "Exit status: 0 done, 1 IN refused or OUT not written, 2 wrong usage.\n";

}  // namespace texmill
