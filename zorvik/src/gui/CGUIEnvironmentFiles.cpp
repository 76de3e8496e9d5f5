// The environment's file open dialogs, mesh viewers and tool bars, and GUI files: saving a
// subtree (or the whole GUI with the skin) as XML and building elements back from such a file.
#include "CAttributes.h"
#include "CAttributesXMLReader.h"
#include "CAttributesXMLWriter.h"
#include "IFileSystem.h"
#include "IReadFile.h"
#include "IWriteFile.h"
#include "IXMLReader.h"
#include "IXMLWriter.h"
#include "gui/CGUIEnvironment.h"
#include "gui/CGUIFileOpenDialog.h"
#include "gui/CGUIMeshViewer.h"
#include "gui/CGUIModalScreen.h"
#include "gui/CGUIToolBar.h"
#include "os.h"

#include <boost/intrusive_ptr.hpp>
#include <cwchar>
#include <vector>

namespace zorvik::gui {

namespace {

constexpr const wchar_t* RootTag = L"zorvik_gui";
constexpr const wchar_t* ElementTag = L"element";
constexpr const wchar_t* AttributesTag = L"attributes";

// A null name matches nothing, so nodes without a name can be passed in unchecked.
bool isNamed(const wchar_t* name, const wchar_t* wanted) { return name && std::wcscmp(name, wanted) == 0; }

bool isBlockTag(const wchar_t* name) { return isNamed(name, ElementTag) || isNamed(name, RootTag); }

} // namespace

IGUIFileOpenDialog* CGUIEnvironment::addFileOpenDialog(const wchar_t* title, bool modal, IGUIElement* parent, s32 id) {
    IGUIElement* p = parent ? parent : &Root;
    if (modal) p = addModalScreen(p);
    auto* dialog = new CGUIFileOpenDialog(title, this, p, id);
    dialog->drop();
    return dialog;
}

IGUIMeshViewer* CGUIEnvironment::addMeshViewer(const core::recti& rectangle, IGUIElement* parent, s32 id,
                                               const wchar_t* text) {
    auto* viewer = new CGUIMeshViewer(this, parent ? parent : &Root, id, rectangle);
    if (text) viewer->setText(text);
    viewer->drop();
    return viewer;
}

IGUIToolBar* CGUIEnvironment::addToolBar(IGUIElement* parent, s32 id) {
    auto* bar = new CGUIToolBar(this, parent ? parent : &Root, id, core::recti(0, 0, 10, 10));
    bar->drop();
    return bar;
}

// ---------------------------------------------------------------------------------------------
// Saving

bool CGUIEnvironment::saveGUI(const c8* fileName, IGUIElement* start) {
    if (!FileSystem) return false;
    io::IWriteFile* file = FileSystem->createAndWriteFile(fileName ? fileName : "", false);
    if (!file) return false;
    // The result is kept rather than returned at once, so that the file is dropped whether or not
    // saving worked.
    const bool saved = saveGUI(file, start);
    file->drop();
    return saved;
}

// The caller keeps its own reference to the file; only the writer made here is dropped. A null
// start saves from Root, which covers the whole GUI.
bool CGUIEnvironment::saveGUI(io::IWriteFile* file, IGUIElement* start) {
    if (!file) return false;
    io::IXMLWriter* writer = FileSystem ? FileSystem->createXMLWriter(file) : io::createXMLWriter(file);
    if (!writer) return false;
    writer->writeXMLHeader();
    writeGUIElement(writer, start ? start : &Root);
    writer->drop();
    return true;
}

// Writes the element's block, then calls itself for the children between the opening and closing
// tags, so the nesting in the file mirrors the element tree.
void CGUIEnvironment::writeGUIElement(io::IXMLWriter* writer, IGUIElement* element) {
    if (!writer || !element) return;
    io::IAttributes* attributes =
        FileSystem ? FileSystem->createEmptyAttributes(nullptr) : new io::CAttributes(nullptr);
    element->serializeAttributes(attributes);

    // An element that serializes no attributes gets no tag, but its children are still written. On
    // loading they therefore attach to the nearest ancestor that did get a block.
    const bool ownBlock = attributes->getAttributeCount() > 0;
    const wchar_t* tag = element == &Root ? RootTag : ElementTag;
    if (ownBlock) {
        // Root carries no type because loading never creates it: the tag is mapped back to the
        // existing Root.
        if (element == &Root) {
            writer->writeElement(tag, false);
        } else {
            const c8* typeName = element->getTypeName();
            const core::stringw type = core::stringc2stringw(typeName ? typeName : "");
            writer->writeElement(tag, false, L"type", type.c_str());
        }
        writer->writeLineBreak();
        writer->writeLineBreak();
        io::CAttributesXMLWriter(writer, true).write(attributes);
        writer->writeLineBreak();
    }
    // Sub-elements are the parts an element builds for itself, such as the buttons of
    // CGUIFileOpenDialog. Writing them would give a second set on loading, next to the ones the
    // constructor makes.
    for (IGUIElement* child : element->getChildren())
        if (!child->isSubElement()) writeGUIElement(writer, child);
    if (ownBlock) {
        writer->writeClosingTag(tag);
        writer->writeLineBreak();
        writer->writeLineBreak();
    }
    attributes->drop();
}

// ---------------------------------------------------------------------------------------------
// Loading

bool CGUIEnvironment::loadGUI(const c8* fileName, IGUIElement* parent) {
    // With no file system the file stays null, so that case takes the same logged failure path as
    // a file that cannot be opened.
    io::IReadFile* file = FileSystem ? FileSystem->createAndOpenFile(fileName ? fileName : "") : nullptr;
    if (!file) {
        os::Log::write("Unable to open gui file", fileName ? fileName : "", 3);
        return false;
    }
    const bool loaded = loadGUI(file, parent);
    file->drop();
    return loaded;
}

// False is returned only when there is no file or no reader. Unknown tags and types met later are
// logged and passed over, and the result is still true.
bool CGUIEnvironment::loadGUI(io::IReadFile* file, IGUIElement* parent) {
    if (!file) {
        os::Log::write("Unable to open GUI file", 3);
        return false;
    }
    io::IXMLReader* reader = FileSystem ? FileSystem->createXMLReader(file) : io::createXMLReader(file);
    if (!reader) {
        os::Log::write("GUI is not a valid XML file", file->getFileName(), 3);
        return false;
    }
    while (reader->read()) readGUIElement(reader, parent);
    reader->drop();
    return true;
}

// Blocks are read with an explicit stack instead of recursion, and blocks nested deeper than
// MaxGUIFileDepth are skipped whole, so no file can exhaust the call stack. Each open block's
// element is held while its content is read: creating a later element may take the focus from
// an earlier one, and a context menu removes itself then.
void CGUIEnvironment::readGUIElement(io::IXMLReader* reader, IGUIElement* parent) {
    if (!reader) return;
    const io::E_XML_NODE_TYPE first = reader->getNodeType();
    // An end tag or an empty node cannot start a block, so the caller's loop simply moves on to
    // the next node.
    if (first == io::EXN_NONE || first == io::EXN_ELEMENT_END || first == io::EXN_UNKNOWN) return;

    // The last entry belongs to the innermost open block. An entry may be null, for a block whose
    // element could not be made; it is still pushed so that each block end tag pops exactly one
    // entry.
    std::vector<IGUIElement*> open;
    // Counts the block tags still open inside a skipped subtree; zero means reading normally.
    u32 skipped = 0;

    auto hold = [&](IGUIElement* e) {
        if (e) grabElement(e);
        open.push_back(e);
    };
    auto release = [&]() {
        if (IGUIElement* e = open.back()) dropElement(e);
        open.pop_back();
    };
    // The element of the block starting at the reader's node, made under p (null: the root).
    auto blockElement = [&](IGUIElement* p) -> IGUIElement* {
        const wchar_t* name = reader->getNodeName();
        // The existing Root is reused, so a loaded GUI is added to what is already there, and the
        // attributes in the file are applied to Root itself.
        if (!p && isNamed(name, RootTag)) return &Root;
        if (!isNamed(name, ElementTag)) return nullptr;
        const core::stringc type = core::stringw2stringc(reader->getAttributeValueSafe(L"type"));
        IGUIElement* element = addGUIElement(type.c_str(), p);
        if (!element) os::Log::write("Could not create GUI element of unknown type", type.c_str(), 1);
        return element;
    };
    // The reader closes an empty element tag with an end node of its own, like any other.
    auto openBlock = [&](IGUIElement* p) { hold(blockElement(p)); };

    // The node the reader already stands on is handled first, because the loop below starts by
    // reading the next one.
    openBlock(parent);
    // Ends when the end tag of the first block empties the stack, which leaves the rest of the
    // file to the caller, or when the input runs out.
    while (!open.empty() && reader->read()) {
        const io::E_XML_NODE_TYPE type = reader->getNodeType();
        const wchar_t* name = reader->getNodeName();
        if (skipped > 0) {
            // A skipped block with one child takes the count through 1, 2, 1, 0. Other tags do not
            // count, since only block tags are paired here.
            if (type == io::EXN_ELEMENT && isBlockTag(name)) ++skipped;
            else if (type == io::EXN_ELEMENT_END && isBlockTag(name)) --skipped;
            // Also taken for the end tag that brings the count to zero: the skipped block was
            // never pushed, so releasing for it would close its parent too early.
            continue;
        }
        if (type == io::EXN_ELEMENT) {
            if (isNamed(name, AttributesTag)) {
                io::IAttributes* attributes =
                    FileSystem ? FileSystem->createEmptyAttributes(Driver) : new io::CAttributes(Driver);
                // The attributes are read even if the block has no element. Otherwise their value
                // tags would come back through this loop and be logged as unknown elements.
                io::CAttributesXMLReader(reader, true).read(attributes);
                if (IGUIElement* element = open.back()) element->deserializeAttributes(attributes);
                attributes->drop();
            } else if (isBlockTag(name)) {
                // The stack size is the current depth, so at most MaxGUIFileDepth blocks are open
                // at once. The block that would exceed it is not created; the count starts at 1
                // for its own end tag.
                if (open.size() >= MaxGUIFileDepth) {
                    os::Log::write("GUI file nests elements too deeply, skipped", core::stringw2stringc(name).c_str(),
                                   1);
                    skipped = 1;
                } else {
                    // The new element goes under the innermost open one, and becomes the parent
                    // for the blocks nested in it.
                    openBlock(open.back());
                }
            } else {
                os::Log::write("Found unknown element in zorvik GUI file", core::stringw2stringc(name).c_str(), 1);
            }
        } else if (type == io::EXN_ELEMENT_END && isBlockTag(name)) {
            // Drops the hold taken when the block was opened. From here on only the element's
            // other owners, such as its parent, keep it alive.
            release();
        }
    }
    while (!open.empty()) release();
}

} // namespace zorvik::gui
