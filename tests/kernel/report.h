/* SPDX-License-Identifier: ISC */
/* The reports that the image's teskns_kern_assert has kept. */
#ifndef REPORT_H
#define REPORT_H

#define REPORTS_KEPT	4

struct report {
	const char	*format;
	char		text[256];	/* as the format renders it */
};

/* The reports since nreports was last set to 0, oldest first. */
extern struct report reports[REPORTS_KEPT];
extern int nreports;

#endif /* !REPORT_H */
