/*
 * Lets one thread keep changing a published scan tree while views of it are read on other threads.
 * Each change finds the node's chain from the root (pathTo: by path through descend, else by
 * identity through search), then apply either edits in place and re-sums the ancestors deepest
 * first, or, while a View's Pin keeps the shared reader count above zero, copies the chain, edits
 * the copies and records each original in m_replaced so current() can forward to its copy. Grafts
 * are kept per folder with their listing for listingOf, and reset() forgets grafts and copies and
 * bumps the generation.
 */
#include "FernwickCore/Model/ScanTree.h"

#include "FernwickCore/Platform/PathUtils.h"

#include <algorithm>

namespace fernwick {

namespace {

// The child of `folder` named `name`, or null.
const DiskNodePtr* childNamed(const DiskNode& folder, std::string_view name) {
    for (const auto& child : folder.children) {
        if (child->name() == name) {
            return &child;
        }
    }
    return nullptr;
}

// The nodes from `root` down to the one at `path`, following the path's components below the
// root's own path; empty when the path does not lie in the tree.
std::vector<DiskNodePtr> descend(const DiskNodePtr& root, std::string_view path) {
    // Example: root "/home/a", path "/home/a/b/c": the prefix matches, path[7] is '/', so at
    // becomes 8 and the loop looks up "b" then "c"; "/home/ab" fails because path[7] is 'b'; a
    // root of "/" already ends in '/', so nothing is skipped.
    const std::string rootPath = root->path();
    if (path == rootPath) {
        return {root};
    }
    if (path.size() <= rootPath.size() || path.compare(0, rootPath.size(), rootPath) != 0) {
        return {};
    }
    std::size_t at = rootPath.size();
    if (rootPath.empty() || rootPath.back() != '/') {
        if (path[at] != '/') {
            return {};
        }
        ++at;
    }
    std::vector<DiskNodePtr> chain{root};
    while (at < path.size()) {
        const std::size_t slash = std::min(path.find('/', at), path.size());
        const DiskNodePtr* child = childNamed(*chain.back(), path.substr(at, slash - at));
        if (child == nullptr) {
            return {};
        }
        chain.push_back(*child);
        // A trailing '/' ends the loop here: at passes path.size() without an empty name being
        // looked up.
        at = slash + 1;
    }
    return chain;
}

// The nodes from `root` down to `target` by identity, searching the whole tree: for nodes whose
// path does not lead to them from the root's.
std::vector<DiskNodePtr> search(const DiskNodePtr& root, const DiskNode* target) {
    struct Frame {
        DiskNodePtr node;
        std::size_t next;
    };
    // Each frame's next is the index of the child to visit; at a match the stack holds exactly the
    // nodes from root down to target, so it becomes the chain.
    std::vector<Frame> stack{{root, 0}};
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.node.get() == target) {
            std::vector<DiskNodePtr> chain;
            chain.reserve(stack.size());
            for (const auto& entry : stack) {
                chain.push_back(entry.node);
            }
            return chain;
        }
        if (frame.next < frame.node->children.size()) {
            // The child is copied and next advanced before push_back, which may move the frames
            // and leave frame dangling.
            DiskNodePtr child = frame.node->children[frame.next++];
            stack.push_back({std::move(child), 0});
        } else {
            stack.pop_back();
        }
    }
    return {};
}

} // namespace

struct ScanTree::View::Pin {
    explicit Pin(std::shared_ptr<std::atomic<int>> counter) : readers(std::move(counter)) {
        readers->fetch_add(1, std::memory_order_relaxed);
    }
    ~Pin() {
        // Release: the reader's last reads happen before a change that sees no reader.
        readers->fetch_sub(1, std::memory_order_release);
    }
    Pin(const Pin&) = delete;
    Pin& operator=(const Pin&) = delete;
    std::shared_ptr<std::atomic<int>> readers;
};

ScanTree::ScanTree() : m_readers(std::make_shared<std::atomic<int>>(0)) {}

ScanTree::~ScanTree() = default;

void ScanTree::reset(DiskNodePtr root, std::shared_ptr<const Listing> listing) {
    m_root = std::move(root);
    m_listing = std::move(listing);
    m_grafts.clear();
    ++m_generation;
    m_replaced.clear();
    m_lastResummed = 0;
}

ScanTree::View ScanTree::view() const {
    View view;
    view.m_root = m_root;
    // One Pin per view() call, shared by every copy of that View, so the count rises once per view
    // and falls when its last copy is dropped.
    view.m_pin = std::make_shared<const View::Pin>(m_readers);
    return view;
}

bool ScanTree::hasReaders() const {
    return m_readers->load(std::memory_order_acquire) > 0;
}

DiskNodePtr ScanTree::current(const DiskNodePtr& node) const {
    DiskNodePtr out = node;
    for (auto it = m_replaced.find(out.get()); it != m_replaced.end();
         it = m_replaced.find(out.get())) {
        out = it->second.second;
    }
    return out;
}

std::vector<DiskNodePtr> ScanTree::pathTo(const DiskNodePtr& node) const {
    if (!m_root || !node) {
        return {};
    }
    const DiskNodePtr target = current(node);
    std::vector<DiskNodePtr> chain = descend(m_root, target->path());
    // A path can lead to a node other than target (one whose url is not its parent's path and its
    // name), so the end of the chain is checked before the whole-tree search.
    if (!chain.empty() && chain.back() == target) {
        return chain;
    }
    return search(m_root, target.get());
}

DiskNodePtr ScanTree::find(std::string_view path) const {
    if (!m_root) {
        return nullptr;
    }
    const std::vector<DiskNodePtr> chain = descend(m_root, path);
    return chain.empty() ? nullptr : chain.back();
}

void ScanTree::remember(const DiskNodePtr& old, const DiskNodePtr& copy) {
    m_replaced[old.get()] = {old, copy};
}

template <class Edit>
ScanTree::Change ScanTree::apply(const std::vector<DiskNodePtr>& chain, const Edit& edit) {
    if (chain.empty()) {
        return {};
    }
    if (!hasReaders()) {
        edit(*chain.back());
        // Deepest ancestor first, so each folder sums children that are already re-summed;
        // rbegin() + 1 skips the edited node itself.
        for (auto it = chain.rbegin() + 1; it != chain.rend(); ++it) {
            (*it)->sumChildren();
            ++m_lastResummed;
        }
        return {chain.back(), false};
    }
    // A reader may be anywhere in the tree: the changed node and its ancestors are replaced by
    // copies, and the reader keeps the originals as they were.
    DiskNodePtr copy(new DiskNode(*chain.back(), DiskNode::CloneTag{}));
    edit(*copy);
    remember(chain.back(), copy);
    const DiskNodePtr changed = copy;
    // i runs from size - 2 down to 0. Example: chain [root, a, b]: b is copied and edited, then a
    // is copied with b swapped for b', then root with a swapped for a', and that root copy becomes
    // m_root.
    for (std::size_t i = chain.size() - 1; i-- > 0;) {
        DiskNodePtr parent(new DiskNode(*chain[i], DiskNode::CloneTag{}));
        auto& kids = parent->children.mut();
        std::replace(kids.begin(), kids.end(), chain[i + 1], copy);
        parent->sumChildren();
        ++m_lastResummed;
        remember(chain[i], parent);
        copy = std::move(parent);
    }
    m_root = copy;
    // Originals that nothing else holds any more need no forwarding.
    std::erase_if(m_replaced,
                  [](const auto& entry) { return entry.second.first.use_count() == 1; });
    return {changed, true};
}

ScanTree::Change ScanTree::empty(const DiskNodePtr& node) {
    // apply only adds to the count, so each change starts it at zero; a node not in the tree gives
    // an empty chain and leaves it 0.
    m_lastResummed = 0;
    return apply(pathTo(node), [](DiskNode& target) {
        target.size = 0;
        target.allocatedSize = 0;
        target.children.mut().clear();
    });
}

ScanTree::Change ScanTree::restore(const DiskNodePtr& node, std::int64_t size,
                                   std::int64_t allocatedSize, std::vector<DiskNodePtr> children) {
    m_lastResummed = 0;
    return apply(pathTo(node), [&](DiskNode& target) {
        target.size = size;
        target.allocatedSize = allocatedSize;
        target.children = std::move(children);
    });
}

ScanTree::Change ScanTree::graft(const DiskNodePtr& node, const DiskNode& found,
                                 std::shared_ptr<const Listing> listing) {
    m_lastResummed = 0;
    if (node) {
        // The folder itself stays as the scan recorded it; what it holds is the graft's.
        std::erase_if(m_grafts, [&](const auto& graft) {
            return paths::isAtOrUnder(graft.first, node->url().native());
        });
        m_grafts.emplace_back(node->url().native(), std::move(listing));
    }
    return apply(pathTo(node), [&](DiskNode& target) {
        // Copies the list of pointers: the child nodes themselves are shared with found.
        target.children = found.children.get();
        target.size = std::max(target.size.get(), found.size.get());
        target.allocatedSize = std::max(target.allocatedSize.get(), found.allocatedSize.get());
        target.itemCount = std::max(target.itemCount.get(), found.itemCount.get());
    });
}

std::shared_ptr<const Listing> ScanTree::listingOf(std::string_view path) const {
    // The latest first: a graft inside an older one was listed after it.
    for (auto it = m_grafts.rbegin(); it != m_grafts.rend(); ++it) {
        const auto& [folder, listed] = *it;
        // Only paths strictly below the folder match: with folder "/a/b", "/a/b/x" matches,
        // "/a/bc" fails the boundary check, and "/a/b" itself falls through to an older graft or
        // the scan's listing.
        if (path.size() > folder.size() && path.starts_with(folder) &&
            (folder.ends_with('/') || path[folder.size()] == '/')) {
            return listed;
        }
    }
    return m_listing;
}

ScanTree::Change ScanTree::emptyAll(const std::vector<std::string>& paths) {
    std::size_t resummed = 0;
    Change out;
    for (const auto& path : paths) {
        // Looked up in the current tree, so a path inside a folder emptied earlier in the same run
        // is no longer found and is skipped.
        const DiskNodePtr node = find(path);
        if (!node) {
            continue;
        }
        const Change one = empty(node);
        // Each empty() resets m_lastResummed, so the run's total is gathered here and stored after
        // the loop.
        resummed += m_lastResummed;
        out.copied = out.copied || one.copied;
        // Read again after every change, since a copying change replaces the root.
        out.node = m_root;
    }
    m_lastResummed = resummed;
    return out;
}

} // namespace fernwick
