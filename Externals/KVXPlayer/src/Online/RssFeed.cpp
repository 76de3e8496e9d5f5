#include "Online/RssFeed.h"

#include <cassert>

namespace rss {

namespace {

void Take(std::string& out, const slim::XmlNode* node, const char* name) {
    if (const slim::XmlNode* child = node->findChild(name)) out = child->getValue();
}

}  // namespace

void read(std::list<RssChannel>& channels, const slim::XmlNode* node) {
    assert(node != NULL && "node != NULL");
    if (!node) return;
    slim::XmlIterator it = 0;
    for (const slim::XmlNode* child = node->findFirstChild("channel", it); child;
         child = node->findNextChild("channel", it)) {
        channels.emplace_back();
        read(channels.back(), child);
    }
}

void read(RssChannel& channel, const slim::XmlNode* node) {
    assert(node != NULL && "node != NULL");
    if (!node) return;
    Take(channel.title, node, "title");
    Take(channel.link, node, "link");
    Take(channel.description, node, "description");
    slim::XmlIterator it = 0;
    for (const slim::XmlNode* child = node->findFirstChild("item", it); child; child = node->findNextChild("item", it)) {
        channel.items.emplace_back();
        read(channel.items.back(), child);
    }
}

void read(RssItem& item, const slim::XmlNode* node) {
    assert(node != NULL && "node != NULL");
    if (!node) return;
    Take(item.id, node, "id");
    Take(item.title, node, "title");
    Take(item.description, node, "description");
    Take(item.link, node, "link");
    Take(item.attachment_id, node, "attachment_id");
    Take(item.fileType, node, "fileType");
    Take(item.fileSize, node, "fileSize");
    Take(item.width, node, "width");
    Take(item.height, node, "height");
    Take(item.times, node, "times");
    Take(item.button_left, node, "button_left");
    Take(item.button_right, node, "button_right");
}

}  // namespace rss
