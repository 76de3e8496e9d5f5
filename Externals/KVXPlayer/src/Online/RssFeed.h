// Feed records filled from an "rss" element: channels with their items. The promotion code keeps
// them; the user component fills two lists of them from its feed replies.
#pragma once

#include "Online/SlimXml.h"

#include <list>
#include <string>

struct RssItem {
    std::string id;
    std::string title;
    std::string description;
    std::string link;
    std::string attachment_id;
    std::string fileType;
    std::string fileSize;
    std::string width;
    std::string height;
    std::string times;
    std::string button_left;
    std::string button_right;
};

struct RssChannel {
    std::string title;
    std::string link;
    std::string description;
    std::list<RssItem> items;
};

namespace rss {

// Appends one channel per "channel" child of the node, in document order.
void read(std::list<RssChannel>& channels, const slim::XmlNode* node);
// Title, link and description from the children of those names when present, then one item per
// "item" child.
void read(RssChannel& channel, const slim::XmlNode* node);
// Each text from the child of the same name when present; the others stay as they were.
void read(RssItem& item, const slim::XmlNode* node);

}  // namespace rss
