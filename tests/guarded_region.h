/* SPDX-License-Identifier: ISC */
/*
 * Guard pages for tests of what a routine reads.
 *
 * A run of pages between two inaccessible ones.  Bytes placed at the end
 * have the upper guard right behind them; bytes placed at the start have
 * the lower guard right before them: a read one byte out of bounds either
 * way faults.  The placed bytes are read-only while compared, so a write
 * faults too.
 */
#ifndef GUARDED_REGION_H
#define GUARDED_REGION_H

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

class guarded_region {
public:
	explicit guarded_region(size_t pages)
	    : page_(size_t(sysconf(_SC_PAGESIZE))), size_(pages * page_)
	{
		void *p = mmap(nullptr, size_ + 2 * page_, PROT_NONE,
		    MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
		if (p == MAP_FAILED)
			fail("mmap");
		base_ = static_cast<unsigned char *>(p);
		protect(PROT_READ);
	}
	~guarded_region() { munmap(base_, size_ + 2 * page_); }
	guarded_region(const guarded_region &) = delete;
	guarded_region &operator=(const guarded_region &) = delete;

	/* The last placed byte is the last readable one. */
	const char *at_end(const void *bytes, size_t len)
	{
		return place(data() + size_ - len, bytes, len);
	}

	/* The first placed byte is the first readable one. */
	const char *at_start(const void *bytes, size_t len)
	{
		return place(data(), bytes, len);
	}

	/* An address in the upper guard page: any read there faults. */
	const char *inaccessible() const
	{
		return reinterpret_cast<const char *>(data() + size_);
	}

	size_t capacity() const { return size_; }

private:
	static void fail(const char *what)
	{
		perror(what);
		abort();
	}

	unsigned char *data() const { return base_ + page_; }

	void protect(int prot)
	{
		if (mprotect(data(), size_, prot) != 0)
			fail("mprotect");
	}

	const char *place(unsigned char *at, const void *bytes, size_t len)
	{
		if (len > size_) {
			fprintf(stderr, "guarded_region: %zu bytes do not fit\n", len);
			abort();
		}
		protect(PROT_READ | PROT_WRITE);
		memset(data(), 0x5a, size_);
		if (len != 0)
			memcpy(at, bytes, len);
		protect(PROT_READ);
		return reinterpret_cast<const char *>(at);
	}

	unsigned char *base_;
	size_t page_;
	size_t size_;
};

#endif /* !GUARDED_REGION_H */
