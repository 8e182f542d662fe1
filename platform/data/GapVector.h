#pragma once
// A sequence with a movable gap: indexed access in constant time, and
// inserts and erases that cost only the distance from the previous one.
// The view of a dataset changes where the cursor is (appends in order, a
// delete loop from the top, an edit that moves a record a little), so the
// gap is nearly always where the next change happens.

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace data {

template <class T> class GapVector {
public:
    std::size_t size() const { return m_buf.size() - gap(); }
    bool empty() const { return size() == 0; }
    T& operator[](std::size_t i) { return m_buf[i < m_gapStart ? i : i + gap()]; }
    const T& operator[](std::size_t i) const { return m_buf[i < m_gapStart ? i : i + gap()]; }

    // Empties the sequence and gives its storage back.
    void clear() {
        std::vector<T>().swap(m_buf);
        m_gapStart = m_gapEnd = 0;
    }
    // Elements the storage holds room for, the gap included.
    std::size_t capacity() const { return m_buf.capacity(); }

    void assign(std::vector<T>&& items) {
        m_buf = std::move(items);
        m_gapStart = m_gapEnd = m_buf.size();
    }

    void insert(std::size_t pos, T&& item) {
        if (gap() == 0)
            grow();
        moveGap(pos);
        m_buf[m_gapStart++] = std::move(item);
    }

    void erase(std::size_t pos) {
        moveGap(pos);
        m_buf[m_gapEnd++] = T();
    }

private:
    std::size_t gap() const { return m_gapEnd - m_gapStart; }

    void moveGap(std::size_t pos) {
        if (gap() == 0) {
            m_gapStart = m_gapEnd = pos;
            return;
        }
        if (pos < m_gapStart) {
            const std::size_t n = m_gapStart - pos;
            std::move_backward(m_buf.begin() + std::ptrdiff_t(pos),
                               m_buf.begin() + std::ptrdiff_t(m_gapStart),
                               m_buf.begin() + std::ptrdiff_t(m_gapEnd));
            m_gapStart -= n;
            m_gapEnd -= n;
        } else if (pos > m_gapStart) {
            const std::size_t n = pos - m_gapStart;
            std::move(m_buf.begin() + std::ptrdiff_t(m_gapEnd),
                      m_buf.begin() + std::ptrdiff_t(m_gapEnd + n),
                      m_buf.begin() + std::ptrdiff_t(m_gapStart));
            m_gapStart += n;
            m_gapEnd += n;
        }
    }

    void grow() {
        const std::size_t n = size();
        const std::size_t newGap = std::max<std::size_t>(16, n);
        std::vector<T> buf;
        buf.reserve(n + newGap);
        for (std::size_t i = 0; i < m_gapStart; ++i)
            buf.push_back(std::move(m_buf[i]));
        buf.resize(m_gapStart + newGap);
        for (std::size_t i = m_gapEnd; i < m_buf.size(); ++i)
            buf.push_back(std::move(m_buf[i]));
        m_buf = std::move(buf);
        m_gapEnd = m_gapStart + newGap;
    }

    std::vector<T> m_buf;
    std::size_t m_gapStart = 0;
    std::size_t m_gapEnd = 0;
};

} // namespace data
